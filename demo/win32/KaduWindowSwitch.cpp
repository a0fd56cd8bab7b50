#include "demo/win32/KaduWindowSwitch.h"

#include <commctrl.h>

#include <algorithm>

namespace {

constexpr UINT_PTR kSubclassId = 0x4B44;
constexpr wchar_t kMenuText[] = L"Kadu (simulated)";

}  // namespace

KaduWindowSwitch::KaduWindowSwitch(SimLightingController& controller, SimClock& clock, WatchedHidServices& hid)
    : hid_(hid), window_(controller, clock)
{
    hid_.SetWatcher([this] { window_.NotifyChanged(); });
    window_.onClose = [this] { SetOpen(false); };
}

KaduWindowSwitch::~KaduWindowSwitch()
{
    hid_.SetWatcher(nullptr);
    Detach();
}

void KaduWindowSwitch::Attach(HWND mainWindow)
{
    if (main_ != nullptr || mainWindow == nullptr) return;
    if (!::SetWindowSubclass(mainWindow, MainWindowProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) return;
    main_ = mainWindow;
    if (HMENU systemMenu = ::GetSystemMenu(mainWindow, FALSE)) {
        ::AppendMenuW(systemMenu, MF_STRING | (open_ ? MF_CHECKED : MF_UNCHECKED), kMenuCommand, kMenuText);
    }
    window_.Create(mainWindow);
    if (open_ && ::IsWindowVisible(mainWindow)) ShowBeside();
}

void KaduWindowSwitch::Detach()
{
    if (main_ == nullptr) return;
    ::RemoveWindowSubclass(main_, MainWindowProc, kSubclassId);
    main_ = nullptr;
}

void KaduWindowSwitch::SetOpen(bool open)
{
    open_ = open;
    if (main_ != nullptr) {
        if (HMENU systemMenu = ::GetSystemMenu(main_, FALSE)) {
            ::CheckMenuItem(systemMenu, kMenuCommand, MF_BYCOMMAND | (open ? MF_CHECKED : MF_UNCHECKED));
        }
    }
    if (window_.Handle() == nullptr) return;
    if (open && main_ != nullptr && ::IsWindowVisible(main_)) ShowBeside();
    else if (!open) ::ShowWindow(window_.Handle(), SW_HIDE);
}

// The first time beside the main window, on its right when the screen has room there,
// else on its left; later where the user left it.
void KaduWindowSwitch::ShowBeside()
{
    HWND window = window_.Handle();
    if (!placed_ && main_ != nullptr) {
        RECT mainRect{}, own{}, work{};
        ::GetWindowRect(main_, &mainRect);
        ::GetWindowRect(window, &own);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (::GetMonitorInfoW(::MonitorFromWindow(main_, MONITOR_DEFAULTTONEAREST), &monitor)) work = monitor.rcWork;
        else ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const int width = own.right - own.left, height = own.bottom - own.top;
        int x = mainRect.right + kGap;
        if (x + width > work.right) x = mainRect.left - kGap - width;
        if (x < work.left) x = work.right - width;
        const int y = std::max(static_cast<int>(work.top),
                               std::min(static_cast<int>(mainRect.top), static_cast<int>(work.bottom) - height));
        ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        placed_ = true;
    }
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    window_.Refresh();
}

LRESULT CALLBACK KaduWindowSwitch::MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                  DWORD_PTR data)
{
    auto* self = reinterpret_cast<KaduWindowSwitch*>(data);
    switch (message) {
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == kMenuCommand) {
            self->SetOpen(!self->open_);
            return 0;
        }
        break;
    case WM_SHOWWINDOW:
        // Hidden to the tray and shown again: the lights go and come with the panel.
        if (self->open_ && self->window_.Handle() != nullptr) {
            if (wParam != FALSE) self->ShowBeside();
            else ::ShowWindow(self->window_.Handle(), SW_HIDE);
        }
        break;
    case WM_NCDESTROY: {
        const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
        self->Detach();
        return result;
    }
    default:
        break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}
