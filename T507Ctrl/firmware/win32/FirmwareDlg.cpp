/*
 * Drives the update's sequence from timer ticks and window messages. OnInitDialog shows the file,
 * begins the update and calls Advance, which takes steps until one asks for a wait (arming a
 * one-shot timer), the transfer or the end. While the image is written, the worker's reports
 * arrive as sent messages handled on the dialog's thread, and a written or failed report resumes
 * Advance. OnCancel asks for confirmation only while writing, stops the update and closes; each
 * ending closes with IDCANCEL, so the caller reads Outcome rather than the dialog's result.
 */
#include "firmware/win32/FirmwareDlg.h"

#include "firmware/win32/FirmwarePrompts.h"
#include "ui/win32/LanguageText.h"
#include "link/DebugTrace.h"
#include "link/DeviceManager.h"
#include "resource.h"

#include <commctrl.h>

#include <cwchar>

FirmwareDlg::FirmwareDlg(HWND parent, TaskThreads& threads, Pauses& pauses, FirmwarePrompts& prompts,
                         std::wstring language, FirmwareDlgTimings timings)
    : BoBaseDialog(IDD_FIRMWARE, parent), prompts_(prompts), language_(std::move(language)),
      update_(threads, pauses, timings)
{
}

std::wstring FirmwareText(const std::wstring& language, UINT englishId)
{
    return LanguageText(language, englishId, englishId + 1, 60);
}

std::wstring FirmwareDlg::Text(UINT englishId) const { return FirmwareText(language_, englishId); }

void FirmwareDlg::SetItemText(int id, const std::wstring& text) { ::SetDlgItemTextW(Handle(), id, text.c_str()); }

// Only one of the two is ever visible: the status line, or the bar together with its percent text.
void FirmwareDlg::ShowProgressControls(bool progress)
{
    ::ShowWindow(::GetDlgItem(Handle(), IDC_STATUS), progress ? SW_HIDE : SW_SHOW);
    ::ShowWindow(::GetDlgItem(Handle(), IDC_PROGRESS), progress ? SW_SHOW : SW_HIDE);
    ::ShowWindow(::GetDlgItem(Handle(), IDC_PERCENT), progress ? SW_SHOW : SW_HIDE);
}

void FirmwareDlg::ShowFile(const FirmwareFileTexts& file)
{
    SetItemText(IDC_FILE_NAME, file.name);
    SetItemText(IDC_FILE_SIZE, file.length + L" " + Text(IDS_BYTES_EN));
}

void FirmwareDlg::SendProgress(const FirmwareProgress& progress)
{
    HWND window = Handle();
    // The worker may report after the dialog is gone; the report is then dropped instead of being
    // sent to a dead handle.
    if (window == nullptr || !::IsWindow(window)) return;
    ::SendMessageW(window, kFirmwareProgressMessage, 0, reinterpret_cast<LPARAM>(&progress));
}

BOOL FirmwareDlg::OnInitDialog()
{
    BoBaseDialog::OnInitDialog();
    titleBrush_.Reset(::CreateSolidBrush(kTitleColor));
    ShowProgressControls(false);
    // The file is known from the start: it is shown while the controller restarts,
    // and stays there when the update ends before the download.
    ShowFile(FileTextsOf(image_));
    // image_ is moved out here, so the file texts must be taken before this line.
    update_.Begin(deviceManager_, this, std::move(image_));
    Advance();
    return TRUE;
}

LRESULT FirmwareDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The timer is one-shot: it is killed before stepping, and a wait step arms it again with its
    // own period.
    if (message == WM_TIMER && wParam == kStepTimer) {
        ::KillTimer(Handle(), kStepTimer);
        Advance();
        return 0;
    }
    if (message == kFirmwareProgressMessage) {
        // lParam points at the worker's own report. It stays valid only during this call, because
        // SendMessageW keeps the sender blocked until the call returns.
        if (const auto* progress = reinterpret_cast<const FirmwareProgress*>(lParam); progress != nullptr) {
            Show(*progress);
            // The task told its outcome: the update goes on from here, while the task
            // waits for this report to be handled.
            if (progress->kind == FirmwareProgress::Kind::kWritten ||
                progress->kind == FirmwareProgress::Kind::kWriteFailed) {
                Advance();
            }
        }
        return 0;
    }
    return BoBaseDialog::WindowProc(message, wParam, lParam);
}

void FirmwareDlg::Advance()
{
    // Progress steps are shown and the loop asks again at once, without going back to the message
    // loop; every other kind ends this call.
    for (;;) {
        const FirmwareStep step = update_.Step();
        switch (step.kind) {
        case FirmwareStep::Kind::kWait:
            ::SetTimer(Handle(), kStepTimer, step.waitMs, nullptr);
            return;
        case FirmwareStep::Kind::kProgress:
            Show(step.progress);
            break;
        case FirmwareStep::Kind::kTransfer:
            // No timer runs during the transfer: the next Advance comes from the written or failed
            // report in WindowProc.
            ShowProgressControls(true);
            return;
        case FirmwareStep::Kind::kDone:
            Finish(step.end);
            return;
        }
    }
}

void FirmwareDlg::Show(const FirmwareProgress& progress)
{
    HWND bar = ::GetDlgItem(Handle(), IDC_PROGRESS);
    // 16 characters hold any int with its sign, the percent sign and the terminator; an int32
    // needs at most 13.
    wchar_t percent[16];
    switch (progress.kind) {
    case FirmwareProgress::Kind::kRestarting:
        SetItemText(IDC_STATUS, Text(IDS_FW_RESET_EN));
        break;
    case FirmwareProgress::Kind::kReconnecting:
        SetItemText(IDC_STATUS, Text(IDS_FW_RECONNECT_EN));
        break;
    // Each download starts from an empty bar with range 0..100 and shows 0%.
    case FirmwareProgress::Kind::kFile:
        ::SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        ::SendMessageW(bar, PBM_SETPOS, 0, 0);
        ::SendMessageW(bar, PBM_SETSTEP, 1, 0);
        ShowFile(progress.file);
        std::swprintf(percent, 16, L"%d%%", 0);
        SetItemText(IDC_PERCENT, percent);
        break;
    case FirmwareProgress::Kind::kPercent:
        ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(progress.percent), 0);
        std::swprintf(percent, 16, L"%d%%", static_cast<int>(progress.percent));
        SetItemText(IDC_PERCENT, percent);
        break;
    case FirmwareProgress::Kind::kVerifying:
        // The status line comes back in place of the bar and reads the same reconnecting text as
        // before the download.
        SetItemText(IDC_STATUS, Text(IDS_FW_RECONNECT_EN));
        ShowProgressControls(false);
        break;
    case FirmwareProgress::Kind::kWritten:
    // These two are acted on by WindowProc, which steps the update on.
    case FirmwareProgress::Kind::kWriteFailed:
        break;
    }
}

void FirmwareDlg::Finish(FirmwareStep::End end)
{
    switch (end) {
    case FirmwareStep::End::kUpdated:
        prompts_.Show(Handle(), Text(IDS_FW_SUCCEEDED_EN), Text(IDS_NOTICE_EN), MB_OK);
        // Success also closes as IDCANCEL; RunFirmwareCommand takes the result from Outcome, not
        // from DoModal.
        EndDialog(IDCANCEL);
        break;
    case FirmwareStep::End::kReconnectFailed: Fail(IDS_FW_RECONNECT_FAILED_EN); break;
    case FirmwareStep::End::kNoInfo: Fail(IDS_FW_NO_INFO_EN); break;
    case FirmwareStep::End::kFailed: Fail(IDS_FW_FAILED_EN); break;
    case FirmwareStep::End::kCancelled: break;   // Cancel closes the dialog itself
    }
}

bool FirmwareDlg::CancelConfirmed()
{
    // Outside the writing phase, cancelling needs no confirmation.
    if (!update_.Writing()) return true;
    return prompts_.Show(Handle(), Text(IDS_FW_CANCEL_CONFIRM_EN), Text(IDS_NOTICE_EN), MB_YESNO | MB_ICONWARNING) ==
           IDYES;
}

void FirmwareDlg::Fail(UINT englishTextId)
{
    const std::wstring text = Text(englishTextId);
    // The status line is set before the box, so the failure is already on screen while the box
    // waits for OK.
    SetItemText(IDC_STATUS, text);
    ShowProgressControls(false);
    prompts_.Show(Handle(), text, Text(IDS_NOTICE_EN), MB_OK);
    EndDialog(IDCANCEL);
}

void FirmwareDlg::OnCancel()
{
    // A refused confirmation leaves the update running as it was.
    if (!CancelConfirmed()) return;
    ::KillTimer(Handle(), kStepTimer);
    ShowProgressControls(false);
    // Cancel waits for the writing task while still handling messages, so the worker's blocking
    // reports can still be delivered.
    update_.Cancel();
    EndDialog(IDCANCEL);
}

HBRUSH FirmwareDlg::OnCtlColor(HDC dc, HWND control, UINT controlType)
{
    // The title's static is drawn white on kTitleColor. If the brush could not be created, it is
    // drawn the base dialog's way.
    if (controlType == CTLCOLOR_STATIC && ::GetDlgCtrlID(control) == IDC_DIALOG_TITLE && titleBrush_) {
        ::SetTextColor(dc, RGB(255, 255, 255));
        ::SetBkColor(dc, kTitleColor);
        // The brush stays owned by titleBrush_ for the dialog's life; the system does not free it.
        return titleBrush_.Get();
    }
    return BoBaseDialog::OnCtlColor(dc, control, controlType);
}

void FirmwareDlg::OnRequestDone(int32_t result, Message* message)
{
    // Each finished request of the link is traced with its result; one without a message is not
    // traced.
    if (message != nullptr) TraceRequest(result, *message, LUMIVAR_WIDEN(__FILE__), __LINE__);
}
