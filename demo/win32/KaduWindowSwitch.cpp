/*
 * Wires the program's HID traffic to the lights window: each open, write and close the watcher
 * sees calls NotifyChanged, and closing the window clears the open state. Attach hooks the main
 * window's messages, through that window's own object or a new subclassing one, and creates the
 * lights window hidden. open_ is kept in step with the system-menu check mark and with the window
 * being shown.
 */
#include "demo/win32/KaduWindowSwitch.h"

#include <algorithm>

namespace {

constexpr wchar_t kMenuText[] = L"Kadu (simulated)";

}  // namespace

KaduWindowSwitch::KaduWindowSwitch(SimLightingController& controller, SimClock& clock, WatchedHidServices& hid)
    : hid_(hid), window_(controller, clock)
{
    // The watcher runs on whatever thread did the I/O, so it goes through NotifyChanged, which any
    // thread may call.
    hid_.SetWatcher([this] { window_.NotifyChanged(); });
    window_.onClose = [this] { SetOpen(false); };
}

KaduWindowSwitch::~KaduWindowSwitch()
{
    // The watcher is removed first, so I/O on another thread cannot reach window_ while that
    // member is destroyed after this body.
    hid_.SetWatcher(nullptr);
    Detach();
}

void KaduWindowSwitch::Attach(HWND mainWindow)
{
    // Only the first non-null Attach takes effect.
    if (main_ != nullptr || mainWindow == nullptr) return;
    Window* main = Window::FromHandle(mainWindow);
    if (main == nullptr) {
        // A plain Window subclasses a main window that has no object of its own, so it can carry
        // the watcher.
        mainAttachment_ = std::make_unique<Window>();   // passes every message on
        if (!mainAttachment_->Subclass(mainWindow)) {
            mainAttachment_.reset();
            return;
        }
        main = mainAttachment_.get();
    }
    main->SetMessageWatcher(
        [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) { return OnMainWindowMessage(message, wParam, result); });
    main_ = mainWindow;
    if (HMENU systemMenu = ::GetSystemMenu(mainWindow, FALSE)) {
        ::AppendMenuW(systemMenu, MF_STRING | (open_ ? MF_CHECKED : MF_UNCHECKED), kMenuCommand, kMenuText);
    }
    // Created even while closed, so a later SetOpen(true) only has to show it.
    window_.Create(mainWindow);
    // Opening waits while the main window is hidden; its WM_SHOWWINDOW brings the lights window
    // along.
    if (open_ && ::IsWindowVisible(mainWindow)) ShowBeside();
}

void KaduWindowSwitch::LetGoOfMainWindow()
{
    if (main_ == nullptr) return;
    if (Window* main = Window::FromHandle(main_)) main->SetMessageWatcher({});
    main_ = nullptr;
}

void KaduWindowSwitch::Detach()
{
    LetGoOfMainWindow();
    // The subclassing object goes only after its watcher is removed.
    mainAttachment_.reset();
}

void KaduWindowSwitch::SetOpen(bool open)
{
    open_ = open;
    if (main_ != nullptr) {
        if (HMENU systemMenu = ::GetSystemMenu(main_, FALSE)) {
            ::CheckMenuItem(systemMenu, kMenuCommand, MF_BYCOMMAND | (open ? MF_CHECKED : MF_UNCHECKED));
        }
    }
    // Before Attach there is no window; open_ is kept and applied by Attach.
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
        // Example: main window's right edge at 900, gap 12 and width 300 on a 1920-wide work area
        // gives x = 912. With the right edge at 1700, 1712 + 300 passes 1920, so the window moves
        // to the main window's left; if that falls off too, it sits against the work area's right
        // edge.
        int x = mainRect.right + kGap;
        if (x + width > work.right) x = mainRect.left - kGap - width;
        if (x < work.left) x = work.right - width;
        // The main window's top, clamped so the whole height stays inside the work area.
        const int y = std::max(static_cast<int>(work.top),
                               std::min(static_cast<int>(mainRect.top), static_cast<int>(work.bottom) - height));
        ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        placed_ = true;
    }
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    // Refresh runs after showing, so the return timer starts now that the window is visible.
    window_.Refresh();
}

bool KaduWindowSwitch::OnMainWindowMessage(UINT message, WPARAM wParam, LRESULT& result)
{
    switch (message) {
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam, so they are masked off; kMenuCommand has
        // them clear.
        if ((wParam & 0xFFF0) == kMenuCommand) {
            SetOpen(!open_);
            result = 0;
            return true;
        }
        break;
    case WM_SHOWWINDOW:
        // Hidden to the tray and shown again: the lights go and come with the panel.
        if (open_ && window_.Handle() != nullptr) {
            if (wParam != FALSE) ShowBeside();
            else ::ShowWindow(window_.Handle(), SW_HIDE);
        }
        break;
    case WM_NCDESTROY:
        // The main window goes, and its object forgets it on its own: only let go of it
        // here (the object carrying this watcher must outlive this message).
        LetGoOfMainWindow();
        break;
    default:
        break;
    }
    // Returning false passes the message on to the main window, the handled ones above included.
    return false;
}
