#pragma once

#include "lighting/Color.h"

#include <optional>
#include <string>
#include <vector>

// Exit codes of the command (documented in its help and the README).
enum ExitCode : int {
    kExitOk = 0,
    kExitFailed = 1,         // a change refused (by the controller or as the lights are); no trustworthy
                             // answer; a controller that needs an update; an update failed
    kExitUsage = 2,          // unknown command or option, a value out of range, a missing file
    kExitNoController = 3,
    kExitNoPermission = 4,
    kExitBusy = 5,           // another program holds the controller
};

enum class Command { kNone, kStatus, kSet, kReset, kApplySaved, kFirmware, kSuspend, kResume };

// What `set` changes; unset fields are left as they are.
struct SetRequest {
    int location = -1;                  // 0, 1, or -1 for every location
    std::optional<bool> on;
    std::optional<int> mode;
    std::optional<int> level;           // 1..8
    std::optional<ChannelBytes> color;  // at full brightness
};

struct CommandLine {
    Command command = Command::kNone;
    bool simulate = false;
    bool trace = false;
    bool help = false;                  // for `command` (kNone: the whole program)
    bool version = false;
    bool json = false;                  // status
    bool yes = false;                   // firmware: no question asked
    SetRequest set;
    std::string firmwareFile;
};

struct ParseResult {
    CommandLine line;
    std::string error;                  // empty when the arguments were understood
};

// The arguments after the program name. Global options (--simulate, --trace) may
// stand anywhere; "--name=value" and "--name value" are the same.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// The help text of a command (kNone: the program's).
std::string HelpText(Command command);
std::string CommandName(Command command);
