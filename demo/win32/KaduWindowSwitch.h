#pragma once

#include "demo/WatchedHidServices.h"
#include "demo/win32/CKaduWindow.h"
#include "ui/win32/Window.h"

#include <windows.h>

#include <memory>

// Puts the "Kadu (simulated)" window beside the demo's main window and an item of the
// same name in the main window's system menu that closes and reopens it. The window
// hides and comes back with the main window, and goes with it.
class KaduWindowSwitch {
public:
    static constexpr UINT kMenuCommand = 0x0200;
    static constexpr int kGap = 12;   // between the two windows

    // The window is told of every open, write and close the program does through `hid`.
    KaduWindowSwitch(SimLightingController& controller, SimClock& clock, WatchedHidServices& hid);
    ~KaduWindowSwitch();
    KaduWindowSwitch(const KaduWindowSwitch&) = delete;
    KaduWindowSwitch& operator=(const KaduWindowSwitch&) = delete;

    // For Hardware::mainWindowOpened: called once the main window is initialised.
    void Attach(HWND mainWindow);
    // Opens or closes the window as the menu item does.
    void SetOpen(bool open);
    bool IsOpen() const { return open_; }

    CKaduWindow& Lights() { return window_; }

private:
    // Sees the main window's messages first; true when it handled one.
    bool OnMainWindowMessage(UINT message, WPARAM wParam, LRESULT& result);
    void ShowBeside();
    // Removes the watcher; the main window's object stays.
    void LetGoOfMainWindow();
    void Detach();

    WatchedHidServices& hid_;
    CKaduWindow window_;
    HWND main_ = nullptr;
    // The object that carries the watcher when the main window had none of its own.
    std::unique_ptr<Window> mainAttachment_;
    bool open_ = true;
    bool placed_ = false;
};
