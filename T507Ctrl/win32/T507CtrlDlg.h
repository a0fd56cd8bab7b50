#pragma once

#include "base/win32/DeviceHandles.h"
#include "base/win32/UniqueHandle.h"
#include "lighting/LightingPanel.h"
#include "lighting/SleepLighting.h"
#include "link/ControllerProtocol.h"
#include "link/DeviceManager.h"
#include "monitor/Kadu.h"
#include "monitor/win32/CGraph.h"
#include "monitor/win32/WindowReadingSender.h"
#include "ui/win32/BkDialog.h"
#include "ui/win32/Button.h"
#include "ui/win32/CColorPlate.h"
#include "ui/win32/CLevelStatic.h"
#include "ui/win32/TextView.h"
#include "win32/AppState.h"

#include <shellapi.h>

#include <array>
#include <string>

// The program's main window: the skinned lighting panel, the sensor graphs, the tray
// icon and the menus. It owns the controller link and the sensor host, executes the
// link's requests, and drives its work through one-shot timers.
class CT507CtrlDlg : public BkDialog, private PanelHost {
public:
    static constexpr UINT kTrayMessage = WM_USER + 5;
    static constexpr UINT kTrayIconId = 128;
    // The base grey of the skin bitmaps, behind the status texts.
    static constexpr COLORREF kSkinGrey = RGB(0xD1, 0xD1, 0xD0);

    enum Timer : UINT_PTR { kConnectTimer = 1, kSensorTimer = 2, kDefaultTimer = 3, kApplyTimer = 4, kLayoutTimer = 5,
                            kFollowTimer = 6 };
    // A controller's interfaces arrive one by one, and a resume brings several notices:
    // the reconnection waits this long after the last of a burst.
    static constexpr UINT kFollowDelayMs = 250;
    enum Command : WORD { kFirmwareCommand = 12, kMinToTrayCommand = 13, kOpenCommand = 14, kExitCommand = 15,
                          kHelpCommand = 16, kLightsOffAsleepCommand = 17 };

    CT507CtrlDlg(AppState& app, Hardware& hardware, SettingsStore& settings);
    ~CT507CtrlDlg() override;

    // Seen by tests and by the firmware command.
    LightingPanel& Panel() { return panel_; }
    DeviceManager& Devices() { return devices_; }
    ::LinkState LinkState() const { return linkState_; }
    void SetLinkState(::LinkState state) { linkState_ = state; }
    HMENU PopupMenu() const { return popupMenu_.Get(); }
    const NOTIFYICONDATAW& TrayRecord() const { return tray_; }
    bool TrayIconShown() const { return trayShown_; }
    float DisplayScale() const { return displayScale_; }
    const SleepLighting& Sleep() const { return sleep_; }
    bool WatchesHidInterfaces() const { return static_cast<bool>(hidNotice_); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    bool OnCommand(WORD id, WORD notifyCode, HWND control) override;
    void OnCancel() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT controlType) override;
    void OnRequestDone(int32_t result, Message* message) override;

private:
    // PanelHost
    void SetVersionText(const std::wstring& text) override;
    void ShowDeviceNotFound(bool show) override;
    void ShowUpdateNeeded() override;
    void ScheduleApply() override { ArmTimer(kApplyTimer); }

    // Following the controller through unplugging, return and sleep.
    void OnDeviceChange(WPARAM event, LPARAM data);
    // Sleep, resume and the display going off and on.
    void OnPowerBroadcast(WPARAM event, LPARAM data);
    void LightsOut();
    void RestoreAfterSleep();
    void FollowController();
    void ReconnectController();
    void CreateMenus();
    void SubclassControls();
    void ArmTimer(UINT_PTR timer);
    void OnTimer(UINT_PTR timer);
    LRESULT OnTrayNotification(WPARAM iconId, LPARAM mouseMessage);
    bool OnSysCommand(WPARAM command);
    void OnReading(CGraph& graph, int32_t& last, int32_t value);
    void PaintIconic();
    void Close();
    void ShowPopupMenu(int x, int y, UINT flags);
    void RemoveTrayItems();
    bool NotifyTray(DWORD action);
    // True when the icon is in the tray (added now or before).
    bool AddTrayIcon();
    void DeleteTrayIcon();
    void OnTaskbarCreated();
    // Shows the window (restored, in front) and takes its icon out of the tray.
    void ShowFromTray();
    void ToggleMinimiseToTray();
    void ToggleLightsOffWhileAsleep();
    // Port access and the GPU library, opened only for the sensors.
    void StartSensors();
    void RunHelp();
    void RunFirmwareUpdate();

    // Layout (normal or 4K) and the texts of the language.
    void Layout();
    void LayoutWithFactor(int f);
    void SetLanguage(const std::wstring& languageCode);
    std::wstring Text(UINT englishId, UINT chineseId) const;

    AppState& app_;
    Hardware& hardware_;
    SettingsStore& settings_;
    UniqueIcon icon_;
    DeviceManager devices_;
    ::LinkState linkState_ = ::LinkState::kBetweenUpdateAndReconnect;
    WindowReadingSender readingSender_;
    Kadu sensors_;
    int32_t lastFanSpeed_ = 0;
    int32_t lastGpuTemperature_ = 0;
    int32_t lastCpuTemperature_ = 0;
    UniqueBrush backgroundBrush_;
    UniqueMenu popupMenu_;
    NOTIFYICONDATAW tray_{};
    bool trayShown_ = false;
    const UINT taskbarCreatedMessage_ = ::RegisterWindowMessageW(L"TaskbarCreated");
    UINT activationMessage_ = 0;
    RECT statusPlace_{};   // the status text's place at normal size
    float displayScale_ = 1.0f;
    DeviceEntry deviceTable_[1] = {{kControllerVendorId, kControllerProductId, 0}};

    Button settingButton_, minButton_, closeButton_;
    std::array<Button, 7> modeButtons_;
    Button location0On_, location0Off_, location1On_, location1Off_;
    Button applyButton_, defaultButton_;
    Button location0Select_, location1Select_;
    Button allOnButton_, allOffButton_;
    TextView versionLabel_, titleLabel_, locationHeading_, location0Name_, location1Name_, modeHeading_;
    std::array<TextView, 7> modeNames_;
    CGraph fanGraph_, gpuGraph_, cpuGraph_;
    CLevelStatic location1Level_, location0Level_;
    CColorPlate colorPlate_;

    LightingPanel panel_;
    SleepLighting sleep_;
    // Woken while the lights slept: the reconnection after the burst brings them back.
    bool restorePending_ = false;
    UniquePowerNotify displayNotice_;
    UniqueDeviceNotification hidNotice_;   // arrival and removal of HID interfaces
};
