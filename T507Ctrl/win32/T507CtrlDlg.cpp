/*
 * Runs the main window. OnInitDialog sets up the controls, the menus, the tray record, and the
 * power and HID notices, then WindowProc sends each message to a handler. Work that should not run
 * inside a message handler is deferred through zero-delay timers, each killed as it fires:
 * connecting, starting the sensors, default, apply, relayout and reconnecting. Sensor readings
 * arrive as window messages and feed the three graphs. The device-change and power handlers share
 * linkState_ and restorePending_. A removal or resume arms the debounced follow timer, and its
 * reconnection restores the lights that SleepLighting switched off. The tray and menu state live
 * in tray_, trayShown_ and popupMenu_.
 */
#include "win32/T507CtrlDlg.h"

#include "StartupSettings.h"
#include "base/SettingsStore.h"
#include "link/ControllerLink.h"
#include "link/DebugTrace.h"
#include "link/win32/Win32HidServices.h"
#include "resource.h"
#include "firmware/win32/FirmwareCommand.h"
#include "ui/win32/LanguageText.h"
#include "win32/AppEnvironment.h"
#include "win32/CAboutDlg.h"

#include <dbt.h>

#include <cmath>
#include <cstring>

namespace {

constexpr wchar_t kWindowTitle[] = L"Lumivar utility";
constexpr COLORREF kStatusRed = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
// Length in wide characters of every menu text buffer here, also handed to LanguageText; the Win32
// string calls cut longer texts to fit.
constexpr size_t kMenuTextCapacity = 50;
// GUID_CONSOLE_DISPLAY_STATE: the display is off (0), on (1) or dimmed (2).
constexpr GUID kConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
// The dimmed state (2) matches neither constant, so OnPowerBroadcast ignores it and the lights
// stay as they are.
constexpr DWORD kDisplayOff = 0;
constexpr DWORD kDisplayOn = 1;

// Registers the window for arrival and removal notices of HID interfaces.
HDEVNOTIFY WatchHidInterfaces(HWND window)
{
    // Zero-initialised so the unset fields stay zero; dbcc_size must hold the structure's size as
    // the API requires, and the HID class GUID limits the notices to HID interfaces.
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    ::HidD_GetHidGuid(&filter.dbcc_classguid);
    // Returns null on failure; hidNotice_ then stays empty and WatchesHidInterfaces reports false.
    return ::RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

// The graphs read the screen size through lambdas on each call, so the WM_DISPLAYCHANGE update of
// app_ reaches them without rebuilding them.
SIZE ScreenOf(const AppState& app)
{
    return SIZE{app.screenWidth, app.screenHeight};
}

}  // namespace

// The desktop window's rectangle gives the screen size, e.g. (0,0)-(1920,1080) gives 1920 x 1080;
// used for centring and when hardware_.measureScreen is unset.
SIZE MeasureDesktop()
{
    RECT rect{};
    ::GetWindowRect(::GetDesktopWindow(), &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// GetDpiForWindow returns 0 for an invalid window; 96 is the 100% DPI, so displayScale_ then comes
// out as 1.0.
UINT WindowDpi(HWND window)
{
    const UINT dpi = ::GetDpiForWindow(window);
    return dpi != 0 ? dpi : 96;
}

// Members are built in header declaration order, not the order of this list: readingSender_
// precedes sensors_, and panel_ precedes sleep_, so the references and panel_.Session() handed on
// refer to objects already constructed.
CT507CtrlDlg::CT507CtrlDlg(AppState& app, Hardware& hardware, SettingsStore& settings)
    : BkDialog(IDD_T507CTRL_DIALOG, nullptr),
      app_(app),
      hardware_(hardware),
      settings_(settings),
      icon_(static_cast<HICON>(::LoadImageW(Dialog::ResourceModule(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 0,
                                            0, LR_DEFAULTSIZE))),
      devices_(hardware.hid, hardware.pauses),
      sensors_(hardware.ports, hardware.pauses, readingSender_, hardware.gpu),
      fanGraph_([this] { return ScreenOf(app_); }),
      gpuGraph_([this] { return ScreenOf(app_); }),
      cpuGraph_([this] { return ScreenOf(app_); }),
      panel_(devices_, settings, hardware.pauses, *this),
      sleep_(panel_.Session(), devices_, hardware.pauses)
{
}

// DeleteTrayIcon calls the shell only if OnInitDialog filled tray_.hWnd, so a dialog never
// initialised makes no shell call.
CT507CtrlDlg::~CT507CtrlDlg()
{
    DeleteTrayIcon();
}

// ---------------------------------------------------------------------------
// Creation and initialisation

BOOL CT507CtrlDlg::OnInitDialog()
{
    BkDialog::OnInitDialog();
    HWND window = Handle();
    SubclassControls();

    // Centred on the screen, dragged by its background.
    RECT rect{};
    ::GetWindowRect(window, &rect);
    // Worked example: an 800 x 600 window on a 1920 x 1080 screen goes to (560, 240).
    const SIZE screen = MeasureDesktop();
    ::SetWindowPos(window, nullptr, (screen.cx - (rect.right - rect.left)) / 2,
                   (screen.cy - (rect.bottom - rect.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EnableDragMove(true);
    CreateMenus();

    // The About item is added only when its resource string loads; it carries kHelpCommand, which
    // OnSysCommand routes to RunHelp.
    if (HMENU systemMenu = ::GetSystemMenu(window, FALSE)) {
        wchar_t about[kMenuTextCapacity] = {};
        if (::LoadStringW(Dialog::ResourceModule(), IDS_ABOUTBOX, about, kMenuTextCapacity) > 0) {
            ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(systemMenu, MF_STRING, kHelpCommand, about);
        }
    }

    // A registered message is answered in WindowProc with ShowFromTray; zero, a failed
    // registration, is never matched there.
    activationMessage_ = ActivationMessage(app_.applicationName);
    tray_.cbSize = sizeof tray_;
    tray_.hWnd = window;
    tray_.uID = kTrayIconId;
    // tray_ is filled now, but the icon is added only on a minimise (AddTrayIcon); the hWnd set
    // here is what DeleteTrayIcon checks before calling the shell.
    tray_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    tray_.uCallbackMessage = kTrayMessage;
    tray_.hIcon = icon_.Get();
    ::lstrcpynW(tray_.szTip, kWindowTitle, ARRAYSIZE(tray_.szTip));

    ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.Get()));
    ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_.Get()));

    // If this registration fails, only sleep and resume notices switch the lights; display off and
    // on go unnoticed.
    displayNotice_.Reset(::RegisterPowerSettingNotification(window, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE));

    // hardware_.windowDpi replaces the system query when set; e.g. 144 DPI gives a displayScale_
    // of 1.5, used by Layout for font sizes.
    const UINT dpi = hardware_.windowDpi ? hardware_.windowDpi(window) : WindowDpi(window);
    DEBUG_TRACE(L"dpi:%d\r\n", static_cast<int>(dpi));
    displayScale_ = static_cast<float>(dpi / 96.0);

    Layout();
    // Layout's Place shows every control it positions, so the graphs it just placed are hidden
    // again here.
    for (CGraph* graph : {&fanGraph_, &gpuGraph_, &cpuGraph_}) ::ShowWindow(graph->Handle(), SW_HIDE);

    // Device notices are registered before connecting, so an unplug during the first connection is
    // not missed.
    hidNotice_.Reset(WatchHidInterfaces(window));
    devices_.Setup(this, deviceTable_, 1);
    // Leaves the header's initial kBetweenUpdateAndReconnect; the connect timer's RefreshNames and
    // the reconnection paths act only in kReady or kNoDevice.
    linkState_ = LinkState::kReady;
    // Zero delay: the connection runs from the message loop once the dialog is up, not inside
    // OnInitDialog.
    ArmTimer(kConnectTimer);
    ::SetWindowTextW(window, kWindowTitle);
    if (hardware_.mainWindowOpened) hardware_.mainWindowOpened(window);
    return TRUE;
}

void CT507CtrlDlg::SubclassControls()
{
    HWND window = Handle();
    const struct {
        Window* control;
        int id;
    } controls[] = {
        {&settingButton_, IDC_SETTING},        {&minButton_, IDC_MIN},
        {&closeButton_, IDC_CLOSE},            {&location0On_, IDC_LOCATION0_ON},
        {&location0Off_, IDC_LOCATION0_OFF},   {&location1On_, IDC_LOCATION1_ON},
        {&location1Off_, IDC_LOCATION1_OFF},   {&applyButton_, IDC_APPLY},
        {&defaultButton_, IDC_DEFAULT},        {&location0Select_, IDC_LOCATION0_SELECT},
        {&location1Select_, IDC_LOCATION1_SELECT}, {&allOnButton_, IDC_ALL_ON},
        {&allOffButton_, IDC_ALL_OFF},         {&versionLabel_, IDC_VERSION},
        {&titleLabel_, IDC_TITLE},             {&locationHeading_, IDC_LOCATION_HEADING},
        {&location0Name_, IDC_LOCATION0_NAME}, {&location1Name_, IDC_LOCATION1_NAME},
        {&modeHeading_, IDC_MODE_HEADING},     {&fanGraph_, IDC_FAN_GRAPH},
        {&gpuGraph_, IDC_GPU_GRAPH},           {&cpuGraph_, IDC_CPU_GRAPH},
        {&location1Level_, IDC_LOCATION1_LEVEL}, {&location0Level_, IDC_LOCATION0_LEVEL},
        {&colorPlate_, IDC_COLOR_PLATE},
    };
    // Each member is attached to the dialog item with its ID from the table.
    for (const auto& c : controls) c.control->SubclassDlgItem(window, c.id);
    // The template's place of the status text, which the 4K layout doubles.
    ::GetWindowRect(::GetDlgItem(window, IDC_STATUS), &statusPlace_);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&statusPlace_), 2);
    // The seven mode buttons and names use consecutive resource IDs from IDC_MODE_0 and
    // IDC_MODE_NAME_0; OnCommand's range check relies on the same run.
    for (int i = 0; i < 7; ++i) {
        modeButtons_[i].SubclassDlgItem(window, IDC_MODE_0 + i);
        modeNames_[i].SubclassDlgItem(window, IDC_MODE_NAME_0 + i);
    }
    // The picked level is dropped here; panel_.LevelPicked takes no value.
    location0Level_.levelCallback = [this](int32_t) { panel_.LevelPicked(); };
    location1Level_.levelCallback = [this](int32_t) { panel_.LevelPicked(); };
    colorPlate_.colorCallback = [this](uint8_t& red, uint8_t& green, uint8_t& blue) {
        panel_.ColorPicked({red, green, blue});
    };
    colorPlate_.dialogLevel = [this] { return panel_.SelectedBrightness(); };
}

// Check marks reflect the app_ flags at startup; the Open and Exit items are not made here but
// added on a tray right-click and taken out again by RemoveTrayItems.
void CT507CtrlDlg::CreateMenus()
{
    popupMenu_.Reset(::CreatePopupMenu());
    ::AppendMenuW(popupMenu_.Get(), MF_STRING, kFirmwareCommand,
                  Text(IDS_FIRMWARE_UPDATE_EN, IDS_FIRMWARE_UPDATE_ZH).c_str());
    ::AppendMenuW(popupMenu_.Get(), MF_STRING | (app_.minimiseToTray ? MF_CHECKED : MF_UNCHECKED), kMinToTrayCommand,
                  Text(IDS_MIN_TO_TRAY_EN, IDS_MIN_TO_TRAY_ZH).c_str());
    ::AppendMenuW(popupMenu_.Get(), MF_STRING | (app_.lightsOffWhileAsleep ? MF_CHECKED : MF_UNCHECKED),
                  kLightsOffAsleepCommand, Text(IDS_LIGHTS_OFF_ASLEEP_EN, IDS_LIGHTS_OFF_ASLEEP_ZH).c_str());
    ::AppendMenuW(popupMenu_.Get(), MF_STRING, kHelpCommand, Text(IDS_HELP_EN, IDS_HELP_ZH).c_str());
}

// Picks the English or Chinese resource string for app_.languageCode.
std::wstring CT507CtrlDlg::Text(UINT englishId, UINT chineseId) const
{
    return LanguageText(app_.languageCode, englishId, chineseId, kMenuTextCapacity);
}

// ---------------------------------------------------------------------------
// Messages

LRESULT CT507CtrlDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Registered message numbers are not constants, so they are tested before the switch; the zero
    // test keeps a failed registration from matching WM_NULL, which OnTrayNotification posts.
    if (message == taskbarCreatedMessage_ && message != 0) {
        OnTaskbarCreated();
        return 0;
    }
    if (message == activationMessage_ && message != 0) {
        ShowFromTray();
        return 0;
    }
    switch (message) {
    // The timer is handled, then still passed to the base window procedure.
    case WM_TIMER:
        OnTimer(wParam);
        break;  // then the default handling
    // The reading rides in wParam; the last value is kept in its field and the graph redrawn.
    case WindowReadingSender::kFanSpeedMessage:
        OnReading(fanGraph_, lastFanSpeed_, static_cast<int32_t>(wParam));
        return 0;
    case WindowReadingSender::kGpuTemperatureMessage:
        OnReading(gpuGraph_, lastGpuTemperature_, static_cast<int32_t>(wParam));
        return 0;
    case WindowReadingSender::kCpuTemperatureMessage:
        OnReading(cpuGraph_, lastCpuTemperature_, static_cast<int32_t>(wParam));
        return 0;
    case kTrayMessage:
        return OnTrayNotification(wParam, lParam);
    case WM_SYSCOMMAND:
        if (OnSysCommand(wParam)) return 0;
        break;
    case WM_DEVICECHANGE:
        OnDeviceChange(wParam, lParam);
        return TRUE;
    case WM_POWERBROADCAST:
        OnPowerBroadcast(wParam, lParam);
        return TRUE;
    // Only the size is stored here; the layout timer redraws at normal or 4K size from
    // app_.FourKScreen.
    case WM_DISPLAYCHANGE: {
        const SIZE screen = hardware_.measureScreen ? hardware_.measureScreen() : MeasureDesktop();
        app_.screenWidth = screen.cx;
        app_.screenHeight = screen.cy;
        ArmTimer(kLayoutTimer);
        break;
    }
    case WM_PAINT:
        // Only a minimised window gets the icon painted by hand; otherwise the base paints.
        if (::IsIconic(Handle())) {
            PaintIconic();
            return 0;
        }
        break;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(icon_.Get());
    // The notices, tray icon and brush are released before the base handles the destruction.
    case WM_DESTROY:
        displayNotice_.Reset();
        hidNotice_.Reset();
        DeleteTrayIcon();
        backgroundBrush_.Reset();
        break;
    default:
        break;
    }
    return BkDialog::WindowProc(message, wParam, lParam);
}

// A zero-delay timer; arming an ID that is still pending replaces it, so several arms before it
// fires run the work once.
void CT507CtrlDlg::ArmTimer(UINT_PTR timer)
{
    ::SetTimer(Handle(), timer, 0, nullptr);
}

// Every timer here is one-shot: it is killed first so the work does not repeat.
void CT507CtrlDlg::OnTimer(UINT_PTR timer)
{
    switch (timer) {
    case kConnectTimer:
        ::KillTimer(Handle(), timer);
        // Names are refreshed only in kReady; ConnectAndRead still gets the current state,
        // whatever it is.
        if (linkState_ == LinkState::kReady) devices_.RefreshNames();
        panel_.ConnectAndRead(linkState_);
        break;
    case kSensorTimer:
        ::KillTimer(Handle(), timer);
        StartSensors();
        break;
    case kDefaultTimer:
        ::KillTimer(Handle(), timer);
        panel_.ResetToDefault();
        break;
    case kApplyTimer:
        ::KillTimer(Handle(), timer);
        panel_.Apply();
        break;
    case kLayoutTimer:
        ::KillTimer(Handle(), timer);
        Layout();
        panel_.Refresh();
        break;
    case kFollowTimer:
        ::KillTimer(Handle(), timer);
        ReconnectController();
        break;
    default:
        break;
    }
}

void CT507CtrlDlg::OnReading(CGraph& graph, int32_t& last, int32_t value)
{
    last = value;
    graph.AddValue(value);
    ::InvalidateRect(graph.Handle(), nullptr, TRUE);
}

LRESULT CT507CtrlDlg::OnTrayNotification(WPARAM iconId, LPARAM mouseMessage)
{
    // Returns 1 for a notice from another icon ID, handled no further.
    if (iconId != kTrayIconId) return 1;
    if (mouseMessage == WM_LBUTTONDBLCLK) {
        ShowFromTray();
    } else if (mouseMessage == WM_RBUTTONDOWN) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::SetForegroundWindow(Handle());
        wchar_t exitText[kMenuTextCapacity] = {};
        // GetMenuStringW returns 0 when Exit is absent, so Open and Exit are added once, not again
        // on every right-click.
        if (::GetMenuStringW(popupMenu_.Get(), kExitCommand, exitText, kMenuTextCapacity, MF_BYCOMMAND) <= 0) {
            ::AppendMenuW(popupMenu_.Get(), MF_STRING, kOpenCommand, Text(IDS_OPEN_EN, IDS_OPEN_ZH).c_str());
            ::AppendMenuW(popupMenu_.Get(), MF_STRING, kExitCommand, Text(IDS_EXIT_EN, IDS_EXIT_ZH).c_str());
        }
        // Setting the window to the foreground first lets the menu close when it loses focus.
        ShowPopupMenu(cursor.x, cursor.y, TPM_RIGHTBUTTON);
        ::PostMessageW(Handle(), WM_NULL, 0, 0);  // lets the menu close when the user clicks elsewhere
    }
    return 0;
}

bool CT507CtrlDlg::OnSysCommand(WPARAM command)
{
    // The system uses the low four bits of SC_ values, so they are masked off; kHelpCommand (16)
    // has them clear.
    if ((command & 0xFFF0) == kHelpCommand) {
        RunHelp();
        return true;
    }
    // Hidden only with an icon to come back by; without one it minimises as usual.
    if (command == SC_MINIMIZE && app_.minimiseToTray && AddTrayIcon()) {
        ::ShowWindow(Handle(), SW_HIDE);
        return true;
    }
    return false;
}

void CT507CtrlDlg::PaintIconic()
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(Handle(), &paint);
    ::SendMessageW(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client{};
    ::GetClientRect(Handle(), &client);
    // The +1 rounds up: a 33-pixel client with a 32-pixel icon gives (33 - 32 + 1) / 2 = 1.
    const int cx = ::GetSystemMetrics(SM_CXICON);
    const int cy = ::GetSystemMetrics(SM_CYICON);
    ::DrawIcon(dc, (client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2, icon_.Get());
    ::EndPaint(Handle(), &paint);
}

bool CT507CtrlDlg::OnCommand(WORD id, WORD notifyCode, HWND control)
{
    // Menu and accelerator commands come with a null control and always reach the switch; from
    // controls, only clicks do.
    if (notifyCode != BN_CLICKED && control != nullptr) return BkDialog::OnCommand(id, notifyCode, control);
    switch (id) {
    case IDC_SETTING: {
        // The settings button shows the menu without the tray's Open and Exit items.
        RemoveTrayItems();
        RECT button{};
        ::GetWindowRect(settingButton_.Handle(), &button);
        // Screen coordinates: right-aligned 20 pixels past the button's left edge, below the
        // button.
        ShowPopupMenu(button.left + 20, button.bottom, TPM_RIGHTALIGN);
        return true;
    }
    case IDC_MIN:
        ::PostMessageW(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return true;
    case IDC_CLOSE:
    case kExitCommand:
        Close();
        return true;
    case kFirmwareCommand:
        RunFirmwareUpdate();
        return true;
    case kMinToTrayCommand:
        ToggleMinimiseToTray();
        return true;
    case kLightsOffAsleepCommand:
        ToggleLightsOffWhileAsleep();
        return true;
    case kOpenCommand:
        ::ShowWindow(Handle(), SW_SHOWNORMAL);
        return true;
    case kHelpCommand:
        RunHelp();
        return true;
    case IDC_LOCATION0_SELECT:
    case IDC_LOCATION1_SELECT:
        panel_.SelectLocation(id == IDC_LOCATION0_SELECT ? 0 : 1);
        return true;
    case IDC_ALL_ON:
    case IDC_ALL_OFF:
        sleep_.Forget();   // the owner decides what is lit now
        panel_.SwitchAll(id == IDC_ALL_ON);
        return true;
    case IDC_LOCATION0_ON:
    case IDC_LOCATION1_ON:
        panel_.SwitchSelected(true);
        return true;
    case IDC_LOCATION0_OFF:
    case IDC_LOCATION1_OFF:
        panel_.SwitchSelected(false);
        return true;
    case IDC_COLOR_PLATE:
        panel_.PlateClicked();
        return true;
    case IDC_APPLY:
        panel_.Apply();
        return true;
    case IDC_DEFAULT:
        ArmTimer(kDefaultTimer);
        return true;
    default:
        // IDC_MODE_0 to IDC_MODE_6 map to mode indices 0 to 6.
        if (id >= IDC_MODE_0 && id <= IDC_MODE_6) {
            panel_.SelectMode(id - IDC_MODE_0);
            return true;
        }
        return BkDialog::OnCommand(id, notifyCode, control);
    }
}

void CT507CtrlDlg::OnCancel()
{
    // Escape and the system menu's Close end the program like the close button.
    Close();
}

void CT507CtrlDlg::Close()
{
    // Sensors stop after the dialog end is requested, whichever way the program closes.
    EndDialog(IDCANCEL);
    sensors_.Stop();
}

void CT507CtrlDlg::ShowPopupMenu(int x, int y, UINT flags)
{
    ::TrackPopupMenu(popupMenu_.Get(), flags, x, y, 0, Handle(), nullptr);
}

void CT507CtrlDlg::RemoveTrayItems()
{
    wchar_t exitText[kMenuTextCapacity] = {};
    // Absent Exit means the tray items are not in the menu; both were added together and go
    // together.
    if (::GetMenuStringW(popupMenu_.Get(), kExitCommand, exitText, kMenuTextCapacity, MF_BYCOMMAND) <= 0) return;
    ::RemoveMenu(popupMenu_.Get(), kOpenCommand, MF_BYCOMMAND);
    ::RemoveMenu(popupMenu_.Get(), kExitCommand, MF_BYCOMMAND);
}

bool CT507CtrlDlg::NotifyTray(DWORD action)
{
    // hardware_.trayIcon, when set, takes the place of the shell call.
    if (hardware_.trayIcon) return hardware_.trayIcon(action, tray_);
    return ::Shell_NotifyIconW(action, &tray_) != FALSE;
}

bool CT507CtrlDlg::AddTrayIcon()
{
    // Added once; a failed add leaves trayShown_ false, so the next minimise tries again and
    // otherwise minimises as usual.
    if (!trayShown_) trayShown_ = NotifyTray(NIM_ADD);
    return trayShown_;
}

void CT507CtrlDlg::DeleteTrayIcon()
{
    // The flag is cleared even if the shell call fails.
    if (tray_.hWnd != nullptr) NotifyTray(NIM_DELETE);
    trayShown_ = false;
}

// Explorer started again (after a crash, say) with an empty tray: the icon goes back,
// and a hidden window that cannot get it back is shown instead of being lost.
void CT507CtrlDlg::OnTaskbarCreated()
{
    // Only an icon that was shown is put back.
    if (!trayShown_) return;
    trayShown_ = NotifyTray(NIM_ADD);
    if (!trayShown_ && !::IsWindowVisible(Handle())) ShowFromTray();
}

void CT507CtrlDlg::ShowFromTray()
{
    // Read before showing, so the icon leaves the tray only when the window came out of it; a
    // minimised, visible window keeps it.
    const bool hidden = !::IsWindowVisible(Handle());
    if (hidden || ::IsIconic(Handle())) ::ShowWindow(Handle(), SW_SHOWNORMAL);
    ::SetForegroundWindow(Handle());
    if (hidden) DeleteTrayIcon();
}

void CT507CtrlDlg::ToggleMinimiseToTray()
{
    // The flag is saved as "1" or "0" under kMinToTrayKey and read back at the next start.
    app_.minimiseToTray = !app_.minimiseToTray;
    if (!app_.minimiseToTray) {
        // Without the flag the icon goes: a window hidden in the tray must come back first.
        if (!::IsWindowVisible(Handle())) ShowFromTray();
        DeleteTrayIcon();
    }
    ::CheckMenuItem(popupMenu_.Get(), kMinToTrayCommand,
                    MF_BYCOMMAND | (app_.minimiseToTray ? MF_CHECKED : MF_UNCHECKED));
    settings_.Write(kSettingsSection, kMinToTrayKey, app_.minimiseToTray ? L"1" : L"0");
}

void CT507CtrlDlg::ToggleLightsOffWhileAsleep()
{
    app_.lightsOffWhileAsleep = !app_.lightsOffWhileAsleep;
    ::CheckMenuItem(popupMenu_.Get(), kLightsOffAsleepCommand,
                    MF_BYCOMMAND | (app_.lightsOffWhileAsleep ? MF_CHECKED : MF_UNCHECKED));
    settings_.Write(kSettingsSection, kLightsOffAsleepKey, app_.lightsOffWhileAsleep ? L"1" : L"0");
}

void CT507CtrlDlg::StartSensors()
{
    // Each failure is reported but does not stop the sensor start.
    if (!hardware_.ports.Start()) {
        ::MessageBoxW(Handle(), L"Error InitializeOls()!!", nullptr, MB_OK | MB_ICONERROR);
    }
    if (sensors_.Gpu().Open() != 0) {
        ::MessageBoxW(Handle(), L"NVAPI Initialize Error!", nullptr, MB_OK | MB_ICONERROR);
    }
    sensors_.Start(Handle());
}

void CT507CtrlDlg::RunHelp()
{
    CAboutDlg help(Handle());
    help.DoModal();
}

void CT507CtrlDlg::RunFirmwareUpdate()
{
    // The firmware command changes linkState_ through this setter while it owns the controller.
    const auto setLinkState = [this](::LinkState state) { linkState_ = state; };
    const FirmwareOutcome outcome =
        RunFirmwareCommand(Handle(), devices_, *this, app_.languageCode, setLinkState, hardware_.pauses);
    if (outcome == FirmwareOutcome::kNotRun) return;
    // Only a whole update clears what a cut-short one left; an untouched controller
    // keeps whatever was known of it.
    if (outcome == FirmwareOutcome::kUpdated) panel_.SetUpdateIncomplete(false);
    if (outcome == FirmwareOutcome::kIncomplete) panel_.SetUpdateIncomplete(true);
    // Armed for every outcome but kNotRun, including a cut-short update.
    ArmTimer(kConnectTimer);  // find, read and show the controller again
}

HBRUSH CT507CtrlDlg::OnCtlColor(HDC dc, HWND control, UINT controlType)
{
    // The base brush is kept for every other control.
    const HBRUSH base = BkDialog::OnCtlColor(dc, control, controlType);
    const int id = ::GetDlgCtrlID(control);
    if (id != IDC_STATUS && id != IDC_VERSION) return base;
    ::SetTextColor(dc, id == IDC_STATUS ? kStatusRed : kWhite);
    ::SetBkColor(dc, kSkinGrey);
    ::SetBkMode(dc, TRANSPARENT);
    // The brush made in Layout from kSkinGrey.
    return backgroundBrush_.Get();
}

void CT507CtrlDlg::OnRequestDone(int32_t result, Message* message)
{
    // A zero result counts as a failure; the reconnection runs only when the link believed itself
    // ready and the device manager finds the controller gone.
    if (message != nullptr) TraceRequest(result, *message, LUMIVAR_WIDEN(__FILE__), __LINE__);
    // A request that failed because the controller's interface is gone: find it again.
    if (result == 0 && linkState_ == LinkState::kReady && devices_.ControllerGone()) FollowController();
}

// ---------------------------------------------------------------------------
// Following the controller

void CT507CtrlDlg::OnDeviceChange(WPARAM event, LPARAM data)
{
    // Other device events, and notices that are not device interfaces or do not parse, are
    // ignored.
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return;
    const auto* notice = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data);
    const auto device = HidInterfaceFromNoticePath(notice->dbcc_name);
    // Only the vendor and product in deviceTable_ are followed.
    if (!device || !devices_.IsTableDevice(device->vendor, device->product)) return;
    if (event == DBT_DEVICEARRIVAL) {
        // Debounced: the reconnection runs kFollowDelayMs after the last notice.
        FollowController();
        return;
    }
    // During a firmware update the firmware dialog follows the controller itself.
    if (linkState_ != LinkState::kReady && linkState_ != LinkState::kNoDevice) return;
    linkState_ = LinkState::kNoDevice;
    // ConnectAndRead in kNoDevice drops the link and shows the not-found status.
    panel_.ConnectAndRead(linkState_);   // not ready: disconnects and says so
}

// Armed again by every notice, so a burst of them reconnects once, after the last.
void CT507CtrlDlg::FollowController()
{
    ::SetTimer(Handle(), kFollowTimer, kFollowDelayMs, nullptr);
}

void CT507CtrlDlg::ReconnectController()
{
    // Firmware states are left alone: the update owns the link until it ends.
    if (linkState_ != LinkState::kReady && linkState_ != LinkState::kNoDevice) return;
    // A fresh handle: the old one died with the interface it was opened on, or in sleep.
    devices_.Disconnect();
    linkState_ = LinkState::kReady;
    devices_.RefreshNames();
    panel_.ConnectAndRead(linkState_);
    RestoreAfterSleep();
}

// ---------------------------------------------------------------------------
// Lights that sleep with the PC

void CT507CtrlDlg::OnPowerBroadcast(WPARAM event, LPARAM data)
{
    switch (event) {
    case PBT_APMSUSPEND:
        LightsOut();
        break;
    case PBT_APMRESUMEAUTOMATIC:
    case PBT_APMRESUMESUSPEND:
        // The handle died in sleep: the reconnection after the burst restores the lights.
        if (sleep_.Asleep()) restorePending_ = true;
        FollowController();
        break;
    case PBT_POWERSETTINGCHANGE: {
        const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(data);
        // DataLength is checked before the DWORD is read, and memcpy makes no alignment
        // assumption.
        if (setting == nullptr || setting->PowerSetting != kConsoleDisplayState ||
            setting->DataLength < sizeof(DWORD)) {
            break;
        }
        DWORD state = 0;
        std::memcpy(&state, setting->Data, sizeof state);
        if (state == kDisplayOff) {
            LightsOut();
        } else if (state == kDisplayOn && sleep_.Asleep()) {
            // Also the notice every registration gets at once: awake, it changes nothing.
            restorePending_ = true;
            FollowController();
        }
        break;
    }
    default:
        break;
    }
}

void CT507CtrlDlg::LightsOut()
{
    // A restore still waiting for its reconnection would light them in the sleep.
    restorePending_ = false;
    // During a firmware update the controller is the update's alone.
    if (!app_.lightsOffWhileAsleep || linkState_ != LinkState::kReady) return;
    // Asleep is reported true only after the lights went out this way.
    sleep_.LightsOut();
}

void CT507CtrlDlg::RestoreAfterSleep()
{
    // Called at the end of ReconnectController; without a pending restore, or while not ready, it
    // does nothing.
    if (!restorePending_ || linkState_ != LinkState::kReady) return;
    // A failed restore keeps its memory for the next reconnection.
    restorePending_ = !sleep_.Restore();
}

void CT507CtrlDlg::SetVersionText(const std::wstring& text)
{
    versionLabel_.SetLabelText(text);
}

void CT507CtrlDlg::ShowDeviceNotFound(bool show)
{
    // The text is set on every call, even when hiding.
    HWND status = ::GetDlgItem(Handle(), IDC_STATUS);
    ::SetWindowTextW(status, Text(IDS_DEVICE_NOT_FOUND_EN, IDS_DEVICE_NOT_FOUND_ZH).c_str());
    ::ShowWindow(status, show ? SW_SHOW : SW_HIDE);
}

void CT507CtrlDlg::ShowUpdateNeeded()
{
    HWND status = ::GetDlgItem(Handle(), IDC_STATUS);
    ::SetWindowTextW(status, Text(IDS_FW_UPDATE_NEEDED_EN, IDS_FW_UPDATE_NEEDED_ZH).c_str());
    ::ShowWindow(status, SW_SHOW);
}
