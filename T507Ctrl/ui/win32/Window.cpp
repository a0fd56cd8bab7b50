#include "ui/win32/Window.h"

#include <mutex>
#include <unordered_map>

namespace {

// Which object each attached window has, and the procedure it had before. Kept here, not
// in window properties: under Wine every property lookup is a round trip to the window
// server, and a window's object is looked up for each of its messages.
struct Attachment {
    Window* object = nullptr;   // null once detached while another procedure was set over ours
    WNDPROC previous = nullptr;
};
std::mutex attachmentsLock;
std::unordered_map<HWND, Attachment> attachments;

Attachment FindAttachment(HWND window)
{
    std::lock_guard<std::mutex> lock(attachmentsLock);
    const auto found = attachments.find(window);
    return found != attachments.end() ? found->second : Attachment{};
}

// Only double clicks are offered for rewriting: every other message goes straight to
// its window (a message hook would cost a round trip to the window server per message).
bool SeenBeforeDispatch(UINT message)
{
    return message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK ||
           message == WM_XBUTTONDBLCLK;
}

// Offers the message to the objects of its window and of that window's parents, nearest
// first, until one takes it; false when one dropped it.
bool OfferBeforeDispatch(MSG& message)
{
    for (HWND window = message.hwnd; window != nullptr; window = ::GetParent(window)) {
        if (Window* object = Window::FromHandle(window); object != nullptr && object->PreTranslateMessage(&message))
            return false;
        if ((::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0) break;
    }
    return true;
}

}  // namespace

Window::~Window() { Detach(); }

bool Window::Subclass(HWND window)
{
    if (window == nullptr || window_ != nullptr || !::IsWindow(window)) return false;
    {
        std::lock_guard<std::mutex> lock(attachmentsLock);
        const auto found = attachments.find(window);
        if (found != attachments.end() && found->second.object != nullptr) return false;
        if (found == attachments.end()) {
            ::SetLastError(0);
            const auto previous = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::AttachedProc)));
            if (previous == nullptr && ::GetLastError() != 0) return false;
            attachments[window] = {this, previous};
            previous_ = previous;
        } else {
            found->second.object = this;   // our procedure is still in the window's chain
            previous_ = found->second.previous;
        }
    }
    window_ = window;
    PreSubclassWindow();
    return true;
}

void Window::Detach()
{
    if (window_ == nullptr) return;
    std::lock_guard<std::mutex> lock(attachmentsLock);
    const auto found = attachments.find(window_);
    if (found != attachments.end()) {
        // Ours is the window's procedure: give back the one before. Otherwise a procedure
        // set over ours still calls it, so it stays and passes every message on.
        const auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window_, GWLP_WNDPROC));
        if (current == &Window::AttachedProc) {
            ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(found->second.previous));
            attachments.erase(found);
        } else {
            found->second.object = nullptr;
        }
    }
    window_ = nullptr;
    previous_ = nullptr;
}

Window* Window::FromHandle(HWND window)
{
    if (window == nullptr) return nullptr;
    return FindAttachment(window).object;
}

bool Window::PreTranslateMessage(MSG*) { return false; }

bool Window::ReflectDrawItem(const DRAWITEMSTRUCT& item)
{
    if (item.CtlType == ODT_MENU) return false;
    Window* control = FromHandle(item.hwndItem);
    return control != nullptr && control->OnReflectedDrawItem(item);
}

HBRUSH Window::ReflectCtlColor(HWND control, HDC dc, UINT controlType)
{
    Window* object = FromHandle(control);
    return object != nullptr ? object->OnReflectedCtlColor(dc, controlType) : nullptr;
}

LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return Default(message, wParam, lParam); }

LRESULT Window::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (previous_ == nullptr) return ::DefWindowProcW(window_, message, wParam, lParam);
    return ::CallWindowProcW(previous_, window_, message, wParam, lParam);
}

bool Window::OnReflectedDrawItem(const DRAWITEMSTRUCT&) { return false; }

HBRUSH Window::OnReflectedCtlColor(HDC, UINT) { return nullptr; }

LRESULT CALLBACK Window::AttachedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Attachment attachment = FindAttachment(window);
    Window* self = attachment.object;
    if (self == nullptr) {
        // Detached under a procedure set over ours: pass everything on.
        const LRESULT result = attachment.previous != nullptr
                                   ? ::CallWindowProcW(attachment.previous, window, message, wParam, lParam)
                                   : ::DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            std::lock_guard<std::mutex> lock(attachmentsLock);
            attachments.erase(window);
        }
        return result;
    }
    if (self->watcher_) {
        const MessageWatcher watcher = self->watcher_;   // it may remove itself
        LRESULT result = 0;
        if (watcher(message, wParam, lParam, result)) return result;
    }
    if (message == WM_NCDESTROY) {
        // The window goes: let it finish with its own procedure, then forget it.
        const LRESULT result = self->Default(message, wParam, lParam);
        self->Detach();
        std::lock_guard<std::mutex> lock(attachmentsLock);
        attachments.erase(window);
        return result;
    }
    if (SeenBeforeDispatch(message)) {
        MSG offered{window, message, wParam, lParam, static_cast<DWORD>(::GetMessageTime()), {}};
        if (!OfferBeforeDispatch(offered)) return 0;
        return self->WindowProc(offered.message, offered.wParam, offered.lParam);
    }
    return self->WindowProc(message, wParam, lParam);
}
