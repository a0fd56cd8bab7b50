#include "firmware/win32/FirmwareCommand.h"

#include "base/Pauses.h"
#include "firmware/FirmwareImage.h"
#include "firmware/win32/ExclusiveFirmwareFile.h"
#include "firmware/win32/FirmwarePrompts.h"
#include "firmware/win32/Win32TaskThreads.h"
#include "link/DeviceManager.h"
#include "resource.h"

#include <commctrl.h>

namespace {

constexpr uint32_t kBeforeReconnectMs = 200;

UINT ImageErrorText(FirmwareImageError error)
{
    switch (error) {
    case FirmwareImageError::kEmpty: return IDS_FW_FILE_EMPTY_EN;
    case FirmwareImageError::kTooLarge: return IDS_FW_FILE_TOO_LARGE_EN;
    default: return IDS_FW_FILE_UNREADABLE_EN;
    }
}

}  // namespace

FirmwareOutcome RunFirmwareCommand(HWND owner, DeviceManager& deviceManager, RequestWindow& mainWindow,
                                   const std::wstring& language, const std::function<void(LinkState)>& setLinkState,
                                   Pauses& pauses, FirmwarePrompts* prompts, const FirmwareDlgTimings& timings)
{
    if (deviceManager.IsConnected() == 0) return FirmwareOutcome::kNotRun;
    ControllerLink* link = deviceManager.Controller();
    if (link == nullptr) return FirmwareOutcome::kNotRun;

    SystemFirmwarePrompts systemPrompts;
    FirmwarePrompts& ask = prompts != nullptr ? *prompts : systemPrompts;
    std::wstring path;
    if (!ask.ChooseFile(owner, FirmwareText(language, IDS_FW_SELECT_EN), path)) return FirmwareOutcome::kNotRun;

    // Read whole, and kept from other writers while it is read; the controller is not
    // touched for a file that cannot be written.
    FirmwareImage image;
    ExclusiveFirmwareFile file;
    const FirmwareImageError error = LoadFirmwareImage(file, path, image);
    if (error != FirmwareImageError::kNone) {
        ask.Show(owner, FirmwareText(language, ImageErrorText(error)), FirmwareText(language, IDS_NOTICE_EN),
                 MB_OK | MB_ICONERROR);
        return FirmwareOutcome::kNotRun;
    }
    if (ask.Show(owner, FirmwareText(language, IDS_FW_WARNING_EN), FirmwareText(language, IDS_NOTICE_EN),
                 MB_OKCANCEL) != IDOK) {
        return FirmwareOutcome::kNotRun;
    }

    // The dialog's progress bar.
    FirmwareOutcome outcome = FirmwareOutcome::kUntouched;
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&classes);
    {
        Win32TaskThreads threads;
        // Owned by the main window, which stays disabled while the update runs.
        FirmwareDlg dialog(owner, threads, pauses, ask, language, timings);
        link->SetWindow(&dialog);
        dialog.SetImage(std::move(image));
        dialog.SetDeviceManager(&deviceManager);
        if (setLinkState) setLinkState(LinkState::kFirmwareDialog);
        dialog.DoModal();
        // The worker has nothing left to send once the dialog is closed; let it end
        // before the dialog goes.
        dialog.Task().WaitWithMessages();
        link->SetWindow(&mainWindow);
        outcome = dialog.Outcome();
    }
    if (setLinkState) setLinkState(LinkState::kBetweenUpdateAndReconnect);
    deviceManager.Disconnect();
    pauses.Sleep(kBeforeReconnectMs);
    if (setLinkState) setLinkState(LinkState::kReady);
    return outcome;
}
