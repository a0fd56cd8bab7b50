/*
 * Runs the command's parsing and dispatch in-process against a simulated controller on a simulated
 * bus, so tests can drive `lumivar` and inspect what reached the device. The fixture owns every
 * service the command needs. Run binds these services by reference into a CliContext, so the
 * controller, settings and recorded pauses carry over from one run to the next within a test. Sets
 * and SetCommands read back the frames the controller received, and Forget clears them along with
 * the pauses so later checks see only later runs.
 */
#pragma once

#include "lighting/FullBrightnessColors.h"
#include "linux/CliSupport.h"
#include "linux/CommandLine.h"
#include "linux/LumivarCommands.h"
#include "sim/MemorySettingsStore.h"
#include "sim/RecordingPauses.h"
#include "sim/SimHidBus.h"
#include "sim/SimLightingController.h"
#include "sim/SimTraceSink.h"
#include "support/StoredColors.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace clitest {

using Bytes = std::vector<uint8_t>;
using Sent = std::vector<std::pair<uint8_t, Bytes>>;

// The command's whole stack over the simulated bus: what a run of `lumivar` does in
// the process, with pauses that move the simulated clock instead of waiting.
class CliStack : public ::testing::Test {
protected:
    // Members are built in declaration order, so clock exists before controller and bus take it;
    // the controller is attached to the bus only after every member is built.
    explicit CliStack(SimControllerState state = SimControllerState::Configured(), SimControllerIdentity identity = {},
                      SimControllerTimings timings = {})
        : controller(clock, std::move(state), std::move(identity), timings)
    {
        bus.Attach(controller);
    }

    int Run(const std::vector<std::string>& arguments)
    {
        // Output buffers are emptied for each run. A parse error returns kExitUsage before
        // anything touches the bus.
        out.str("");
        err.str("");
        const ParseResult parsed = ParseCommandLine(arguments);
        if (!parsed.error.empty()) {
            err << parsed.error;
            return kExitUsage;
        }
        CliContext context{*hid, settings, pauses, threads, file, out, err, terminal, confirm, waits, asleepFile};
        return RunCommand(parsed.line, context);
    }

    // The set commands the controller received, as (command, payload).
    Sent Sets() const
    {
        Sent sets;
        for (const SimReceivedFrame& f : controller.ReceivedFrames()) {
            // Frames with access 0 count as set commands; all other frames are left out.
            if (f.access == 0) sets.emplace_back(f.command, f.payload);
        }
        return sets;
    }
    std::vector<uint8_t> SetCommands() const
    {
        std::vector<uint8_t> codes;
        for (const auto& [code, payload] : Sets()) codes.push_back(code);
        return codes;
    }

    void Forget()
    {
        controller.ForgetReceived();
        pauses.Forget();
    }

    std::wstring Stored(uint8_t location, const wchar_t* key) const
    {
        return storedcolors::Stored(settings, location, key);
    }
    void Store(uint8_t location, const wchar_t* r, const wchar_t* g, const wchar_t* b)
    {
        storedcolors::Store(settings, location, r, g, b);
    }

    SimTraceSink trace;
    SimClock clock;
    SimLightingController controller;
    SimHidBus bus{clock};
    HidServices* hid = &bus;
    MemorySettingsStore settings;
    RecordingPauses pauses{&clock};
    PlainTaskThreads threads;
    PosixFirmwareFile file;
    std::ostringstream out;
    std::ostringstream err;
    bool terminal = false;
    std::function<bool(const std::string&)> confirm;
    FirmwareWaits waits;
    std::filesystem::path asleepFile;
};

}  // namespace clitest
