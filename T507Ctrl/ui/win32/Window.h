#pragma once

#include <windows.h>

#include <functional>

// A C++ object attached to a Win32 window by subclassing: the window's messages go to
// the virtual WindowProc, whose default hands them to the window's own procedure.
// Dialogs and the controls inside them are attached this way, whichever code created
// the window. A double click reaching an attached window is first offered to the
// objects of that window and of its parents (PreTranslateMessage).
class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Attaches to the window; false when there is no window or it already has an object.
    bool Subclass(HWND window);
    bool SubclassDlgItem(HWND dialog, int controlId) { return Subclass(::GetDlgItem(dialog, controlId)); }
    // Gives the window back its own procedure; the window itself stays.
    void Detach();

    HWND Handle() const { return window_; }

    // The object attached to a window, or null.
    static Window* FromHandle(HWND window);

    // Lets other code see the window's messages before the object does: one watcher per
    // object, an empty one removes it. A watcher that returns true has handled the
    // message and set its result. It sees WM_NCDESTROY too, and may remove itself.
    using MessageWatcher = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)>;
    void SetMessageWatcher(MessageWatcher watcher) { watcher_ = std::move(watcher); }

    // Sees each double click (of any mouse button) reaching this window or an attached
    // child window before that window handles it, and may rewrite it. True drops the
    // message.
    virtual bool PreTranslateMessage(MSG* message);

    // The parent's side of reflection: offers WM_DRAWITEM and WM_CTLCOLOR* to the object
    // of the control they concern. True when that object handled the message.
    static bool ReflectDrawItem(const DRAWITEMSTRUCT& item);
    static HBRUSH ReflectCtlColor(HWND control, HDC dc, UINT controlType);

protected:
    // Runs right after attaching (template controls get their styles fixed here).
    virtual void PreSubclassWindow() {}
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The window's own handling of the message being processed.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

    // Reflected notifications: a control draws itself or colours itself. The default
    // declines (false, or a null brush), leaving the parent's answer.
    virtual bool OnReflectedDrawItem(const DRAWITEMSTRUCT& item);
    virtual HBRUSH OnReflectedCtlColor(HDC dc, UINT controlType);

private:
    static LRESULT CALLBACK AttachedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    WNDPROC previous_ = nullptr;   // the window's procedure before ours, for Default
    MessageWatcher watcher_;
};
