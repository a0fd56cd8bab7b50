#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

class GpuDriver;
class HidServices;
class Pauses;
class PortAccess;

// What the application object settles at start-up and the windows read.
struct AppState {
    std::wstring languageCode = L"EN";
    // The executable's name without extension: it names the single-instance mutex and
    // the message by which a second start brings this copy's window back.
    std::wstring applicationName;
    bool minimiseToTray = false;
    // Every light off while the PC sleeps or its display is off, back on afterwards.
    bool lightsOffWhileAsleep = false;
    std::wstring executableDirectory;  // ends with a backslash
    std::wstring settingsPath;
    int screenWidth = 0;
    int screenHeight = 0;

    bool FourKScreen() const { return screenWidth >= 3840 && screenHeight >= 2160; }
    // The skin's PNG files.
    std::wstring SkinFolder() const { return executableDirectory + L"/res/"; }
};

// The hardware the program talks to: the real machine, or the simulated Kadu of the demo.
struct Hardware {
    HidServices& hid;
    PortAccess& ports;
    GpuDriver& gpu;
    Pauses& pauses;
    // The desktop's size, measured at start-up and on display changes (tests set it).
    std::function<SIZE()> measureScreen;
    // The main window's DPI (tests set it; Wine always reports 96).
    std::function<UINT(HWND)> windowDpi;
    // Told when the main window has been initialised: the demo puts its window of the
    // simulated Kadu beside it. Not set on a real machine.
    std::function<void(HWND)> mainWindowOpened = nullptr;
    // Adds or deletes the tray icon (Shell_NotifyIconW when empty); tests stand in for
    // a shell that refuses it or restarts.
    std::function<bool(DWORD action, NOTIFYICONDATAW& record)> trayIcon;
};

SIZE MeasureDesktop();
UINT WindowDpi(HWND window);
