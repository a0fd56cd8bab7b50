#pragma once

#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareManager.h"
#include "firmware/ProgressWindow.h"

#include <cstdint>

class DeviceManager;
class Pauses;
class TaskThreads;

// How long an update waits for the controller to come back, in its upgrade code before
// the download and in its firmware after it.
struct FirmwareWaits {
    uint32_t reconnectPeriodMs = 1000;   // between two looks for the controller
    int32_t reconnectTries = 30;
    uint32_t checkDelayMs = 500;         // from the reconnection to the check of the upgrade code
};

// How an update ended, for what the program may do with the controller afterwards.
enum class FirmwareOutcome {
    kNotRun,       // nothing was sent: no controller, a refused file, or the user said no
    kUntouched,    // no download began: the controller's firmware is as it was
    kIncomplete,   // a download began and the controller was not seen running its firmware
    kUpdated,      // the controller came back running its firmware and answered
};

// What the program driving an update is asked to do next.
struct FirmwareStep {
    enum class Kind {
        kWait,       // wait waitMs, then step again
        kProgress,   // show progress, then step again at once
        kTransfer,   // the image is being written: its reports go to the progress window;
                     // step again once the written or failed report came (or the task ended)
        kDone,       // the update is over: end
    };
    // Why an update ended.
    enum class End {
        kUpdated,           // the controller runs its firmware again and answered
        kReconnectFailed,   // it did not come back in its upgrade code
        kNoInfo,            // it came back, but not in an upgrade code that blocks can be written to
        kFailed,            // the download failed, or the controller did not come back running it
        kCancelled,
    };

    Kind kind = Kind::kWait;
    uint32_t waitMs = 0;
    FirmwareProgress progress;
    End end = End::kCancelled;
};

// The whole firmware update as one sequence, driven step by step by the window's timer
// or a command's loop: restart the controller into its upgrade code (unless it runs that
// already), look for it there once a period, check it a while after it came back, write
// the image on the task's worker, then look for it running its firmware again. Only
// that last sight is a success.
class FirmwareUpdate {
public:
    FirmwareUpdate(TaskThreads& threads, Pauses& pauses, FirmwareWaits waits = {});

    // Sets the update up on the connected controller; the first step restarts it.
    void Begin(DeviceManager* devices, ProgressWindow* progress, FirmwareImage image);
    FirmwareStep Step();
    // Stops the update where it is; waits for the writing task while handling messages.
    void Cancel();

    // The image is being written: cancelling now leaves the controller without firmware.
    bool Writing() const;
    FirmwareOutcome Outcome() const;
    FirmwareManager& Task() { return task_; }

private:
    enum class Phase {
        kRestart,
        kReconnectWait,
        kReconnectShow,
        kReconnectLook,
        kCheck,
        kTransfer,
        kVerifyWait,
        kVerifyLook,
        kOver,
    };

    FirmwareStep Wait(uint32_t milliseconds, Phase next);
    FirmwareStep Show(FirmwareProgress::Kind kind, Phase next);
    FirmwareStep Finish(FirmwareStep::End end);
    // One look for the controller back in its upgrade code; true when it is there.
    bool LookForUpgradeCode();

    FirmwareManager task_;
    const FirmwareWaits waits_;
    DeviceManager* devices_ = nullptr;
    FirmwareImage image_;
    Phase phase_ = Phase::kOver;
    int32_t tries_ = 0;
    bool updated_ = false;
};
