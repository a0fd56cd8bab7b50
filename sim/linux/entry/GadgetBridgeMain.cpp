// lumivar_gadget_bridge: the simulated controller behind a USB HID gadget, for the
// tests that run the program against a controller a real kernel enumerates.
#include "sim/SimClock.h"
#include "sim/SimLightingController.h"
#include "sim/linux/GadgetBridge.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

// Set by the signal handler and read by Run on every pass. Being atomic, the store made at signal
// time is seen by the loop.
std::atomic<bool> stopRequested{false};

void OnSignal(int) { stopRequested = true; }

const char kUsage[] =
    "usage: lumivar_gadget_bridge --device /dev/hidgN --udc-file FILE --udc NAME --state FILE --frames FILE\n"
    "         [--latency MIN:MAX] [--seed N] [--version TEXT] [--max-payload N] [--counting]\n"
    "         [--fault KIND[:COMMAND[:TIMES[:DELAY_MS[:AFTER]]]]]...\n"
    "  KIND: none (no reply), late, garbage, truncated, other-command; COMMAND in hex, or any\n"
    "  --counting: block reads count pieces instead of starting over after a pause\n";

// Parses one fault of the form KIND[:COMMAND[:TIMES[:DELAY_MS[:AFTER]]]] and injects it into the
// controller. For example, "late:0a:2:300" gives kLate for command 0x0a, twice, with a 300 ms
// delay and after 0.
bool ParseFault(const std::string& text, SimLightingController& controller)
{
    static const std::map<std::string, SimReplyFault> kinds = {
        {"none", SimReplyFault::kNoReply},       {"late", SimReplyFault::kLate},
        {"garbage", SimReplyFault::kGarbage},    {"truncated", SimReplyFault::kTruncated},
        {"other-command", SimReplyFault::kOtherCommand}};
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits on every colon: "late" gives one part, and "late::" gives three, the last two empty.
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(text.substr(start, colon - start));
    parts.push_back(text.substr(start));
    const auto kind = kinds.find(parts[0]);
    // parts always has at least one element, because the final piece is pushed after the loop. An
    // unknown kind, or more than five parts, is refused.
    if (kind == kinds.end() || parts.size() > 5) return false;
    int command = SimLightingController::kAnyCommand;
    // The command is read in hex. Text that strtol cannot parse gives 0 rather than an error.
    if (parts.size() > 1 && parts[1] != "any") command = static_cast<int>(std::strtol(parts[1].c_str(), nullptr, 16));
    // Missing fields take their defaults: one time, no delay, after 0.
    const int times = parts.size() > 2 ? std::atoi(parts[2].c_str()) : 1;
    const uint32_t delay = parts.size() > 3 ? static_cast<uint32_t>(std::strtoul(parts[3].c_str(), nullptr, 10)) : 0;
    const int after = parts.size() > 4 ? std::atoi(parts[4].c_str()) : 0;
    controller.InjectReplyFault(kind->second, times, command, delay, after);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    GadgetBridgeOptions options;
    SimControllerTimings timings;
    SimControllerState state = SimControllerState::Configured();
    std::vector<std::string> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The only option without a value. It is tested before the value check, so it may stand
        // last on the command line.
        if (arg == "--counting") {
            timings.blockCountsPieces = true;
            continue;
        }
        // Every other option needs a value, so an option at the very end without one is a usage
        // error with exit code 2.
        if (i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--device") options.device = value;
        else if (arg == "--udc-file") options.udcFile = value;
        else if (arg == "--udc") options.udcName = value;
        else if (arg == "--state") options.stateFile = value;
        else if (arg == "--frames") options.frameLog = value;
        else if (arg == "--seed") timings.seed = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (arg == "--latency") {
            // Both numbers are required, as in "10:50". A lone "10" is a usage error.
            if (std::sscanf(value.c_str(), "%u:%u", &timings.replyLatencyMinMs, &timings.replyLatencyMaxMs) != 2) {
                std::fputs(kUsage, stderr);
                return 2;
            }
        } else if (arg == "--version") {
            state.version = value;
            // The length is the text's byte count, cut to 16 bits.
            state.versionLength = static_cast<uint16_t>(value.size());
        } else if (arg == "--max-payload") {
            state.maxPayload = static_cast<uint16_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (arg == "--fault") faults.push_back(value);
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // All five paths are required; a missing one exits with 2 before anything is opened.
    if (options.device.empty() || options.udcFile.empty() || options.udcName.empty() || options.stateFile.empty() ||
        options.frameLog.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    SimClock clock;
    // The clock follows real time because a real host stack, not the test, sets the pace on the
    // gadget.
    clock.FollowRealTime();
    SimLightingController controller(clock, state, {}, timings);
    // Faults can be injected only once the controller exists, so they are parsed here. The first
    // bad one ends the program with 2.
    for (const std::string& fault : faults) {
        if (!ParseFault(fault, controller)) {
            std::fprintf(stderr, "lumivar_gadget_bridge: bad fault \"%s\"\n%s", fault.c_str(), kUsage);
            return 2;
        }
    }
    // With the handlers in place, SIGTERM or SIGINT ends Run's loop, so Run returns true and the
    // exit code is 0.
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    GadgetBridge bridge(controller, options);
    // Exits with 1 when Run cannot serve the device side, for example when the node does not open.
    return bridge.Run(stopRequested) ? 0 : 1;
}
