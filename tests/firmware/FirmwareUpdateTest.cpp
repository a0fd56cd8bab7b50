/*
 * Tests the step-by-step firmware update against the simulated controller and bus. ProgressLog
 * keeps the kind of every report. Drive pulls steps from FirmwareUpdate until it ends: a wait
 * becomes a pause, progress goes to the log, and a transfer is waited for here so the worker's
 * requests run on this thread. The cases cover a whole update, resuming on a controller left in
 * its upgrade code, four ways an update ends early, and a Cancel while blocks are being written.
 */
#include "FirmwareStack.h"

#include "firmware/FirmwareUpdate.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace firmwaretest;
using Kind = FirmwareProgress::Kind;
using End = FirmwareStep::End;

// Every report, from the steps and from the writing task, in the order they came.
class ProgressLog final : public ProgressWindow {
public:
    void SendProgress(const FirmwareProgress& progress) override
    {
        // The lock lets reports from the writing task and from Drive go into one list without
        // racing.
        std::lock_guard<std::mutex> lock(mutex_);
        kinds_.push_back(progress.kind);
        // Only a kRestarting report changes the flag, so it holds the last such report's value.
        if (progress.kind == Kind::kRestarting) restartSent_ = progress.restartSent;
    }
    std::vector<Kind> Kinds() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return kinds_;
    }
    // The kinds with repeats of one after another folded into one.
    std::vector<Kind> Phases() const
    {
        // Only neighbours fold: {kPercent, kPercent, kWritten} becomes {kPercent, kWritten}, but
        // {kPercent, kFile, kPercent} stays three entries.
        std::vector<Kind> phases = Kinds();
        phases.erase(std::unique(phases.begin(), phases.end()), phases.end());
        return phases;
    }
    bool RestartSent() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return restartSent_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Kind> kinds_;
    bool restartSent_ = false;
};

// Drives an update as the command does: waits are pauses (moving the simulated time on),
// the transfer is waited for here, where its requests run.
class FirmwareUpdateTest : public FirmwareStack {
protected:
    // Uses the configured controller state instead of the stack's factory default.
    FirmwareUpdateTest() : FirmwareStack(SimControllerState::Configured()) {}

    // Returns the end of the kDone step. After 1000 steps without one it records a failure and
    // returns kCancelled, so a stuck update cannot hang the test.
    End Drive(const Bytes& image, std::function<void(const FirmwareStep&)> onStep = {})
    {
        update.Begin(&manager, &log, FirmwareImage{L"fw.bin", image});
        for (int guard = 0; guard < 1000; ++guard) {
            const FirmwareStep step = update.Step();
            if (onStep) onStep(step);
            switch (step.kind) {
            // Going through pauses puts each wait on record, and the tests count those waits
            // later.
            case FirmwareStep::Kind::kWait: pauses.Sleep(step.waitMs); break;
            case FirmwareStep::Kind::kProgress: log.SendProgress(step.progress); break;
            case FirmwareStep::Kind::kTransfer:
                // Counts transfer steps from the loop. The extra Step made below is not counted,
                // so a single transfer leaves this at 1.
                transferSteps++;
                // Before the task told its outcome the step stays the transfer.
                if (transferSteps == 1) {
                    EXPECT_EQ(update.Step().kind, FirmwareStep::Kind::kTransfer);
                }
                // Blocks until the task ends while running its queued requests, so the next Step
                // sees its outcome.
                update.Task().WaitWithMessages();
                break;
            case FirmwareStep::Kind::kDone: return step.end;
            }
        }
        ADD_FAILURE() << "the update never ended";
        return End::kCancelled;
    }

    ProgressLog log;
    // The 1000 and 500 ms here are the waits the first test counts among the recorded pauses.
    FirmwareWaits waits{1000, 30, 500};
    FirmwareUpdate update{threads, pauses, waits};
    int transferSteps = 0;
};

TEST_F(FirmwareUpdateTest, WholeUpdateStepsThroughRestartTransferAndTheControllerRunningTheImage)
{
    Connect();
    // Clears the frames sent while connecting, so Commands() begins with the update's own first
    // command.
    controller.ForgetReceived();
    EXPECT_EQ(Drive(Image(6200, "4.0.0")), End::kUpdated);
    EXPECT_EQ(update.Outcome(), FirmwareOutcome::kUpdated);
    EXPECT_EQ(log.Phases(), (std::vector<Kind>{Kind::kRestarting, Kind::kReconnecting, Kind::kFile, Kind::kPercent,
                                               Kind::kWritten, Kind::kVerifying}));
    EXPECT_TRUE(log.RestartSent());
    EXPECT_EQ(transferSteps, 1);
    // The restart into the upgrade code, the download, the restart out of it.
    const std::vector<uint8_t> commands = Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), 0x02);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0x82), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0xFF), 1);
    EXPECT_EQ(controller.UpgradeCount(), 1);
    EXPECT_EQ(Link().Info().VersionText(), "4.0.0");
    // A look a second until it is back (2 s), the check half a second later.
    const std::vector<uint32_t> waited = pauses.Recorded();
    // The simulated controller takes 2 s to come back, so there are at least two one-second looks.
    EXPECT_GE(std::count(waited.begin(), waited.end(), 1000u), 2);
    EXPECT_EQ(std::count(waited.begin(), waited.end(), 500u), 1);
}

TEST_F(FirmwareUpdateTest, ControllerLeftInItsUpgradeCodeIsWrittenWithoutARestartFirst)
{
    Connect();
    // The corrupted block makes this first update fail after the restart, leaving the controller
    // half-written in its upgrade code.
    controller.CorruptNextBlock();
    EXPECT_EQ(Drive(Image(3000, "4.1.0")), End::kFailed);
    EXPECT_EQ(update.Outcome(), FirmwareOutcome::kIncomplete);   // half written
    ASSERT_TRUE(controller.InUpgradeCode());

    // The next update, on the controller as the failed one left it.
    manager.Disconnect();
    // Reconnecting reads the information anew, now from the upgrade code.
    Connect();
    ASSERT_TRUE(Link().Info().InUpgradeMode());
    controller.ForgetReceived();
    ProgressLog second;
    FirmwareUpdate next(threads, pauses, waits);
    next.Begin(&manager, &second, FirmwareImage{L"fw.bin", Image(3000, "4.1.0")});
    const FirmwareStep first = next.Step();
    ASSERT_EQ(first.kind, FirmwareStep::Kind::kProgress);
    EXPECT_EQ(first.progress.kind, Kind::kRestarting);
    // The controller is already in its upgrade code, so no restart is sent. The check for no 0x02
    // frames below confirms it.
    EXPECT_FALSE(first.progress.restartSent);
    FirmwareStep step = first;
    // Same as Drive, but progress steps are only skipped, not logged.
    for (int guard = 0; step.kind != FirmwareStep::Kind::kDone && guard < 1000; ++guard) {
        step = next.Step();
        if (step.kind == FirmwareStep::Kind::kWait) pauses.Sleep(step.waitMs);
        if (step.kind == FirmwareStep::Kind::kTransfer) next.Task().WaitWithMessages();
    }
    EXPECT_EQ(step.end, End::kUpdated);
    EXPECT_EQ(FramesWith(0x02).size(), 0u);
    EXPECT_EQ(controller.UpgradeCount(), 1);
}

// How an update ends before the controller runs the image, and what that leaves.
struct EndCase {
    const char* name;
    // Called after every step Drive gets, before acting on it, so it runs many times and must be
    // harmless to repeat.
    void (*atEachStep)(SimLightingController&);
    End end;
    FirmwareOutcome outcome;
};

class FirmwareUpdateEnds : public FirmwareUpdateTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FirmwareUpdateEnds, WithTheirReasonAndWhatTheControllerHolds)
{
    const EndCase& c = GetParam();
    Connect();
    // Counts reconnect attempts, which must number between one and reconnectTries.
    int looks = 0;
    EXPECT_EQ(Drive(Image(3000, "4.2.0"),
                    [&](const FirmwareStep& step) {
                        c.atEachStep(controller);
                        looks += step.kind == FirmwareStep::Kind::kProgress &&
                                         step.progress.kind == Kind::kReconnecting
                                     ? 1
                                     : 0;
                    }),
              c.end);
    EXPECT_EQ(update.Outcome(), c.outcome);
    EXPECT_GE(looks, 1);
    EXPECT_LE(looks, waits.reconnectTries);
    // Once ended, a further Step gives kDone with kCancelled.
    EXPECT_EQ(update.Step().end, End::kCancelled);   // over: nothing more happens
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareUpdateEnds,
    ::testing::Values(EndCase{"Never_back",
                              [](SimLightingController& c) {
                                  // Once the restart takes the controller off the bus, removing it
                                  // again keeps it away, so every reconnect attempt fails.
                                  if (!c.Present()) c.Remove();   // gone for good
                              },
                              End::kReconnectFailed, FirmwareOutcome::kUntouched},
                      EndCase{"Back_in_its_firmware",
                              [](SimLightingController& c) {
                                  // Back at once, without having entered its upgrade code.
                                  if (!c.Present() && !c.InUpgradeCode()) {
                                      // Removing and returning puts it straight back in its normal
                                      // firmware, so the information read does not show upgrade
                                      // mode.
                                      c.Remove();
                                      c.Return();
                                  }
                              },
                              End::kNoInfo, FirmwareOutcome::kUntouched},
                      EndCase{"Download_refused", [](SimLightingController& c) { c.RefuseEndOfDownload(); },
                              End::kFailed, FirmwareOutcome::kIncomplete},
                      EndCase{"Boot_loader_keeps_its_code", [](SimLightingController& c) { c.KeepUpgradeCode(true); },
                              End::kFailed, FirmwareOutcome::kIncomplete}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(FirmwareUpdateTest, CancelWhileWritingEndsTheStepsAndRemembersTheHalfWrittenController)
{
    Connect();
    // Set inside the posted Cancel, so it shows whether the update thought it was writing at that
    // moment.
    bool writing = false;
    // The user's Cancel arrives on this thread while the worker is sending.
    progress.onReport = [&](const Report& report) {
        // Only the 10% report triggers Cancel. The 62 * 200 byte image gives enough percent
        // reports for 10% to come before the end.
        if (report.code != FirmwareManager::kTransferring || report.value != 10) return;
        // Posting runs Cancel later on the queue, outside the report callback, while the worker
        // goes on sending.
        queue.Post([&] {
            writing = update.Writing();
            update.Cancel();
        });
    };
    // RecordingProgress is used instead of the log so onReport sees each report.
    update.Begin(&manager, &progress, FirmwareImage{L"fw.bin", Image(62 * 200, "4.3.0")});
    FirmwareStep step;
    // Steps by hand up to the first transfer, then waits on it once, so Cancel lands during that
    // wait.
    do {
        step = update.Step();
        if (step.kind == FirmwareStep::Kind::kWait) pauses.Sleep(step.waitMs);
    } while (step.kind != FirmwareStep::Kind::kTransfer);
    update.Task().WaitWithMessages();
    EXPECT_TRUE(writing);
    EXPECT_FALSE(update.Writing());
    EXPECT_EQ(update.Step().end, End::kCancelled);
    EXPECT_EQ(update.Outcome(), FirmwareOutcome::kIncomplete);
    // No percent report follows the Cancel.
    EXPECT_EQ(progress.Percentages().back(), 10);
    // No restart out of the upgrade code was sent, so the controller stays there.
    EXPECT_TRUE(FramesWith(0xFF).empty());
    EXPECT_TRUE(controller.InUpgradeCode());
}

}  // namespace
