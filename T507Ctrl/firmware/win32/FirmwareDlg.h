#pragma once

#include "base/win32/UniqueHandle.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/ProgressWindow.h"
#include "ui/win32/BoBaseDialog.h"

#include <windows.h>

#include <cstdint>
#include <string>

class DeviceManager;
class FirmwarePrompts;
class Pauses;

// A text of the firmware update in the language: the firmware's messages pair each
// English string with the Chinese one right after it, and take up to 59 characters.
std::wstring FirmwareText(const std::wstring& language, UINT englishId);

// How long the dialog waits for the controller to come back.
using FirmwareDlgTimings = FirmwareWaits;

// The firmware task's reports reach the dialog as this blocking message, its lParam
// pointing at the report.
constexpr UINT kFirmwareProgressMessage = WM_USER + 1002;

// The firmware update dialog (template 145): drives the update's steps from its timer
// and shows its status, file, size, progress and outcome. The update succeeds only once
// the controller is back running its firmware and answering. While it runs it is the
// link's request window and traces every request.
class FirmwareDlg : public BoBaseDialog, public ProgressWindow {
public:
    static constexpr UINT kStepTimer = 0;
    static constexpr COLORREF kTitleColor = RGB(151, 163, 211);

    FirmwareDlg(HWND parent, TaskThreads& threads, Pauses& pauses, FirmwarePrompts& prompts, std::wstring language,
                FirmwareDlgTimings timings = {});

    void SetImage(FirmwareImage image) { image_ = std::move(image); }
    void SetDeviceManager(DeviceManager* deviceManager) { deviceManager_ = deviceManager; }
    FirmwareManager& Task() { return update_.Task(); }
    FirmwareOutcome Outcome() const { return update_.Outcome(); }

    // The task's reports reach the dialog as a blocking kFirmwareProgressMessage.
    void SendProgress(const FirmwareProgress& progress) override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT controlType) override;
    void OnRequestDone(int32_t result, Message* message) override;

private:
    // Takes the update's steps up to the next wait, the transfer or the end.
    void Advance();
    void Finish(FirmwareStep::End end);
    // The user confirms cancelling once the controller's firmware may be half written.
    bool CancelConfirmed();
    void Show(const FirmwareProgress& progress);
    // Shows the text in the status line and a message box, then closes as cancelled.
    void Fail(UINT englishTextId);
    void ShowProgressControls(bool progress);
    void ShowFile(const FirmwareFileTexts& file);
    void SetItemText(int id, const std::wstring& text);
    std::wstring Text(UINT englishId) const;

    FirmwarePrompts& prompts_;
    const std::wstring language_;
    FirmwareUpdate update_;
    FirmwareImage image_;
    DeviceManager* deviceManager_ = nullptr;
    UniqueBrush titleBrush_;
};
