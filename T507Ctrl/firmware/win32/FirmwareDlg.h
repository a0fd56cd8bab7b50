#pragma once

#include "base/win32/UniqueHandle.h"
#include "firmware/FirmwareManager.h"
#include "firmware/ProgressWindow.h"
#include "ui/win32/BoBaseDialog.h"

#include <cstdint>
#include <string>

class DeviceManager;
class FirmwarePrompts;
class Pauses;

// A text of the firmware update in the language: the firmware's messages pair each
// English string with the Chinese one right after it, and take up to 59 characters.
std::wstring FirmwareText(const std::wstring& language, UINT englishId);

// How long the dialog waits for the controller to come back, in its upgrade code before
// the download and in its firmware after it.
struct FirmwareDlgTimings {
    UINT reconnectPeriodMs = 1000;   // between two reconnection tries
    int32_t reconnectTries = 30;
    UINT checkDelayMs = 500;         // from the reconnection to the check of the upgrade code
};

// How an update ended, for what the program may do with the controller afterwards.
enum class FirmwareOutcome {
    kNotRun,       // nothing was sent: no controller, a refused file, or the user said no
    kUntouched,    // no download began: the controller's firmware is as it was
    kIncomplete,   // a download began and the controller was not seen running its firmware
    kUpdated,      // the controller came back running its firmware and answered
};

// The firmware update dialog (template 145): restarts the controller into its upgrade
// code, reconnects, checks it, runs the update task and shows its file, size, progress
// and outcome. The update succeeds only once the controller is back running its
// firmware and answering. While it runs it is the link's request window and traces
// every request.
class FirmwareDlg : public BoBaseDialog, public ProgressWindow {
public:
    static constexpr UINT kReconnectTimer = 0;
    static constexpr UINT kCheckTimer = 1;
    static constexpr UINT kVerifyTimer = 2;
    static constexpr COLORREF kTitleColor = RGB(151, 163, 211);

    FirmwareDlg(HWND parent, TaskThreads& threads, Pauses& pauses, FirmwarePrompts& prompts, std::wstring language,
                FirmwareDlgTimings timings = {});

    void SetImage(FirmwareImage image) { image_ = std::move(image); }
    void SetDeviceManager(DeviceManager* deviceManager) { deviceManager_ = deviceManager; }
    FirmwareManager& Task() { return task_; }
    FirmwareOutcome Outcome() const;

    // The task's reports reach the dialog as a blocking WM_USER+1002.
    void SendProgress(int32_t code, intptr_t value) override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT controlType) override;
    void OnRequestDone(int32_t result, Message* message) override;

private:
    void OnReconnectTimer();
    void OnCheckTimer();
    void OnVerifyTimer();
    // The image is written and the controller restarted: wait for it to come back.
    void StartVerifying();
    // The user confirms cancelling once the controller's firmware may be half written.
    bool CancelConfirmed();
    void OnProgress(WPARAM code, LPARAM value);
    // Shows the text in the status line and a message box, then closes as cancelled.
    void Fail(UINT englishTextId);
    void ShowProgressControls(bool progress);
    void SetItemText(int id, const std::wstring& text);
    std::wstring Text(UINT englishId) const;

    FirmwarePrompts& prompts_;
    const std::wstring language_;
    const FirmwareDlgTimings timings_;
    FirmwareManager task_;
    FirmwareImage image_;
    DeviceManager* deviceManager_ = nullptr;
    UniqueBrush titleBrush_;
    int32_t countdown_ = 0;
    bool verified_ = false;
};
