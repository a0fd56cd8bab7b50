/*
 * Runs a firmware update as a step machine that the caller drives by calling Step again and again.
 * Each returned FirmwareStep asks for a wait, a progress display, a transfer poll or the end. The
 * phases are: restart into the upgrade code, reconnect looks, a check that blocks can be written,
 * the transfer on FirmwareManager's worker, then verify looks until the controller runs its
 * firmware. Begin must precede the first Step.
 */
#include "firmware/FirmwareUpdate.h"

#include "firmware/RestartedController.h"
#include "link/ControllerLink.h"
#include "link/DeviceManager.h"

FirmwareUpdate::FirmwareUpdate(TaskThreads& threads, Pauses& pauses, FirmwareWaits waits)
    : task_(threads, pauses), waits_(waits)
{
}

void FirmwareUpdate::Begin(DeviceManager* devices, ProgressWindow* progress, FirmwareImage image)
{
    devices_ = devices;
    image_ = std::move(image);
    // The task shares the device manager, so its upgrade request and transfer use the same link.
    task_.Init(progress, devices);
    phase_ = Phase::kRestart;
    tries_ = 0;
    updated_ = false;
}

FirmwareStep FirmwareUpdate::Wait(uint32_t milliseconds, Phase next)
{
    phase_ = next;
    FirmwareStep step;
    step.kind = FirmwareStep::Kind::kWait;
    step.waitMs = milliseconds;
    return step;
}

FirmwareStep FirmwareUpdate::Show(FirmwareProgress::Kind kind, Phase next)
{
    phase_ = next;
    FirmwareStep step;
    step.kind = FirmwareStep::Kind::kProgress;
    step.progress.kind = kind;
    return step;
}

FirmwareStep FirmwareUpdate::Finish(FirmwareStep::End end)
{
    phase_ = Phase::kOver;
    updated_ = end == FirmwareStep::End::kUpdated;
    FirmwareStep step;
    step.kind = FirmwareStep::Kind::kDone;
    step.end = end;
    return step;
}

bool FirmwareUpdate::LookForUpgradeCode()
{
    ControllerLink* link = devices_ != nullptr ? devices_->Controller() : nullptr;
    if (link == nullptr) return false;
    // Its boot loader comes under a new path, and perhaps with a serial string of its own.
    devices_->RefreshNames();
    devices_->Connect(devices_->SelectedIndex());
    if (devices_->IsConnected() == 0) return false;
    link->Info().Reset();
    link->ReadDeviceInfo();
    return true;
}

FirmwareStep FirmwareUpdate::Step()
{
    switch (phase_) {
    case Phase::kRestart: {
        ControllerLink* link = devices_ != nullptr ? devices_->Controller() : nullptr;
        // sent is worked out before RequestUpgradeMode disconnects, using the same test that
        // decides whether that call sends the command.
        const bool sent = link != nullptr && devices_->IsConnected() != 0 && !link->Info().InUpgradeMode();
        task_.RequestUpgradeMode();
        FirmwareStep step = Show(FirmwareProgress::Kind::kRestarting, Phase::kReconnectWait);
        step.progress.restartSent = sent;
        return step;
    }
    case Phase::kReconnectWait:
        // With reconnectTries 3, the fourth arrival here fails: at most three waits and three
        // looks.
        if (tries_ >= waits_.reconnectTries) return Finish(FirmwareStep::End::kReconnectFailed);
        ++tries_;
        return Wait(waits_.reconnectPeriodMs, Phase::kReconnectShow);
    case Phase::kReconnectShow:
        return Show(FirmwareProgress::Kind::kReconnecting, Phase::kReconnectLook);
    case Phase::kReconnectLook:
        if (LookForUpgradeCode()) return Wait(waits_.checkDelayMs, Phase::kCheck);
        phase_ = Phase::kReconnectWait;
        // A failed look goes straight into the next wait, so this recursion goes only one level
        // deep.
        return Step();
    case Phase::kCheck: {
        ControllerLink* link = devices_ != nullptr ? devices_->Controller() : nullptr;
        // Also refuses an upgrade code whose blocks would have no room for data.
        if (link == nullptr || devices_->IsConnected() == 0 || !FirmwareManager::CanWriteBlocks(link->Info())) {
            return Finish(FirmwareStep::End::kNoInfo);
        }
        // image_ is moved into the task, so the update holds no image from here on.
        if (!task_.Start(std::move(image_))) return Finish(FirmwareStep::End::kFailed);
        phase_ = Phase::kTransfer;
        FirmwareStep step;
        step.kind = FirmwareStep::Kind::kTransfer;
        return step;
    }
    case Phase::kTransfer: {
        const int32_t outcome = task_.Outcome();
        if (outcome == FirmwareManager::kSucceeded) {
            // The restart took the controller off the bus: look for it afresh.
            devices_->Disconnect();
            // The verify loop counts its own tries from zero.
            tries_ = 0;
            return Show(FirmwareProgress::Kind::kVerifying, Phase::kVerifyWait);
        }
        // A finished task that never reported kSucceeded ends as failed. This covers a cancelled
        // task, whose outcome stays kReady.
        if (outcome == FirmwareManager::kFailed || task_.GetState() == FirmwareManager::kFinished) {
            return Finish(FirmwareStep::End::kFailed);
        }
        FirmwareStep step;
        step.kind = FirmwareStep::Kind::kTransfer;
        return step;
    }
    case Phase::kVerifyWait:
        // Never back, or not running its firmware: the new firmware does not run.
        if (tries_ >= waits_.reconnectTries) return Finish(FirmwareStep::End::kFailed);
        ++tries_;
        return Wait(waits_.reconnectPeriodMs, Phase::kVerifyLook);
    case Phase::kVerifyLook:
        switch (devices_ != nullptr ? CheckRestartedController(*devices_) : RestartedController::kNotBack) {
        case RestartedController::kRunning: return Finish(FirmwareStep::End::kUpdated);
        // Back in its boot loader after a whole period: the new firmware does not run.
        case RestartedController::kUpgradeCode: return Finish(FirmwareStep::End::kFailed);
        // Not back yet: one more verify wait, still counted in tries_.
        default: phase_ = Phase::kVerifyWait; return Step();
        }
    case Phase::kOver: break;
    }
    // Once kOver is reached, every further Step ends again, keeping an earlier kUpdated; anything
    // else reads as cancelled.
    return Finish(updated_ ? FirmwareStep::End::kUpdated : FirmwareStep::End::kCancelled);
}

void FirmwareUpdate::Cancel()
{
    // phase_ is set first, so a later Step ends instead of resuming the machine.
    phase_ = Phase::kOver;
    task_.Cancel();
}

bool FirmwareUpdate::Writing() const
{
    const int32_t state = task_.GetState();
    // Writing stays true while a worker exists and the state is still kReady or kTransferring; a
    // cancelled or finished task is not writing.
    return task_.HasWorker() && (state == FirmwareManager::kReady || state == FirmwareManager::kTransferring);
}

FirmwareOutcome FirmwareUpdate::Outcome() const
{
    if (updated_) return FirmwareOutcome::kUpdated;
    // kIncomplete once begin-download was attempted, because the firmware may be erased even after
    // an early failure.
    return task_.DownloadBegan() ? FirmwareOutcome::kIncomplete : FirmwareOutcome::kUntouched;
}
