/*
 * Turns the program's argument list into a CommandLine value or an error text, and supplies each
 * command's name and help text. ParseCommandLine walks the arguments once. Global flags are
 * accepted anywhere, and the first other word picks the command. Every later word is checked
 * against the options that command accepts, and set's valued options go through SetOption for
 * their range checks. After the walk it checks rules that need the whole line, such as --on
 * together with --off or a set that changes nothing. An error comes back in ParseResult.error,
 * beside the partly filled line.
 */
#include "linux/CommandLine.h"

#include "linux/CliVocabulary.h"

#include <charconv>

namespace {

// Exact, case-sensitive match on the same words CommandName returns, so the two lists must be
// changed together when a command is added.
std::optional<Command> CommandFromName(const std::string& name)
{
    if (name == "status") return Command::kStatus;
    if (name == "set") return Command::kSet;
    if (name == "reset") return Command::kReset;
    if (name == "apply-saved") return Command::kApplySaved;
    if (name == "firmware") return Command::kFirmware;
    if (name == "suspend") return Command::kSuspend;
    if (name == "resume") return Command::kResume;
    return std::nullopt;
}

// Accepts only a whole decimal int. from_chars takes a leading minus but no plus sign or spaces,
// so "-1" parses while "+1", " 1" and values beyond int give nothing.
std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // The at != end test rejects trailing text such as "3x", which from_chars would otherwise stop
    // before and report as 3.
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

// Options of one command: which take a value.
bool TakesValue(const std::string& name)
{
    // The parser uses this to decide whether the following argument is consumed as a value; --on
    // and --off are plain flags and are not listed.
    return name == "--location" || name == "--mode" || name == "--level" || name == "--color" || name == "--colour";
}

// Returns an empty text on success, or the message to show. The name must be one that TakesValue
// accepts, because any other name falls into the colour branch, which serves both --color and
// --colour.
std::string SetOption(SetRequest& set, const std::string& name, const std::string& value)
{
    if (name == "--location") {
        if (value == "all") {
            // -1 is SetRequest's value for every location, the same as its default.
            set.location = -1;
        } else if (const auto n = ParseInt(value); n && (*n == 0 || *n == 1)) {
            set.location = *n;
        } else {
            return "location '" + value + "' is out of range: give 0, 1 or all";
        }
    } else if (name == "--mode") {
        const auto mode = ModeFromName(value);
        if (!mode) return "unknown mode '" + value + "': give one of " + ModeNameList();
        set.mode = *mode;
    } else if (name == "--level") {
        const auto level = ParseInt(value);
        // The range is 1 to 8, so "0" and "9" are both refused; SetOption never stores level 0.
        if (!level || *level < 1 || *level > 8) return "level '" + value + "' is out of range: give 1 to 8";
        set.level = *level;
    } else {
        const auto color = ParseColor(value);
        if (!color) return "unknown colour '" + value + "': give #RRGGBB or one of " + ColorNameList();
        set.color = *color;
    }
    // An empty text tells ParseCommandLine that the option was accepted.
    return {};
}

}  // namespace

// kNone gives an empty text; ParseCommandLine calls this only after a command has been picked.
std::string CommandName(Command command)
{
    switch (command) {
    case Command::kStatus: return "status";
    case Command::kSet: return "set";
    case Command::kReset: return "reset";
    case Command::kApplySaved: return "apply-saved";
    case Command::kFirmware: return "firmware";
    case Command::kSuspend: return "suspend";
    case Command::kResume: return "resume";
    case Command::kNone: break;
    }
    return "";
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments)
{
    ParseResult result;
    CommandLine& line = result.line;
    // Stores the message and returns a copy of result, so each error path is one return statement;
    // the part of the line parsed so far goes back with the error.
    auto fail = [&result](std::string error) {
        result.error = std::move(error);
        return result;
    };
    // Both flags are recorded because set.on keeps only the last one given, while the check after
    // the loop must see that both were used.
    bool onGiven = false;
    bool offGiven = false;

    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // Only words starting with "--" are split at the first '='. For example, "--level=5"
        // becomes name "--level" and value "5". A firmware file named "a=b" stays whole.
        if (name.rfind("--", 0) == 0) {
            if (const size_t equals = name.find('='); equals != std::string::npos) {
                value = name.substr(equals + 1);
                name.resize(equals);
            }
        }

        // Global flags are taken before or after the command; a value such as "--trace=1" is an
        // error rather than being ignored.
        if (name == "--simulate" || name == "--trace") {
            if (value) return fail("option " + name + " takes no value");
            (name == "--simulate" ? line.simulate : line.trace) = true;
            continue;
        }
        // After a command, "set --help" keeps the command so HelpText can show that command's
        // text. Parsing goes on, so "set --help --bogus" still fails.
        if (name == "--help" || name == "-h") {
            line.help = true;
            continue;
        }
        // Until a command is chosen, only --version, the word help and a command word are
        // accepted. --version after a command is reported as an unknown option for that command.
        if (line.command == Command::kNone) {
            if (name == "--version") {
                line.version = true;
                continue;
            }
            if (name == "help") {
                line.help = true;
                continue;
            }
            const auto command = CommandFromName(name);
            // A word starting with '-' is reported as an option and any other word as a command,
            // so the message matches what the user typed.
            if (!command) return fail(name.rfind("-", 0) == 0 ? "unknown option '" + name + "'"
                                                             : "unknown command '" + name + "'");
            line.command = *command;
            continue;
        }

        const std::string& commandName = CommandName(line.command);
        if (line.command == Command::kSet && TakesValue(name)) {
            if (!value) {
                // For "--level 5", i advances past "5". The next argument is taken even when it
                // starts with '-', so "--mode --on" makes mode "--on" and fails as an unknown
                // mode.
                if (i + 1 >= arguments.size()) return fail("option " + name + " needs a value");
                value = arguments[++i];
            }
            if (std::string error = SetOption(line.set, name, *value); !error.empty()) return fail(error);
        } else if (line.command == Command::kSet && (name == "--on" || name == "--off") && !value) {
            (name == "--on" ? onGiven : offGiven) = true;
            // The later of --on and --off wins here, but the check after the loop refuses the line
            // when both were given.
            line.set.on = name == "--on";
        } else if (line.command == Command::kStatus && name == "--json" && !value) {
            line.json = true;
        } else if (line.command == Command::kFirmware && name == "--yes" && !value) {
            line.yes = true;
        } else if (line.command == Command::kFirmware && name.rfind("-", 0) != 0 && line.firmwareFile.empty()) {
            // The first word without a leading '-' becomes the file; a second such word falls
            // through to the unexpected-argument error.
            line.firmwareFile = name;
        } else if (line.command == Command::kFirmware && name == "--" && i + 1 < arguments.size() &&
                   line.firmwareFile.empty()) {
            // "--" lets a file name that starts with '-' be given, for example "firmware --
            // -image.bin"; it is used only while no file is set yet.
            line.firmwareFile = arguments[++i];
        } else {
            // Every other word is refused, and the message names the command it was given to.
            return fail(name.rfind("-", 0) == 0 ? "unknown option '" + name + "' for " + commandName
                                               : "unexpected argument '" + name + "' for " + commandName);
        }
    }

    // Help and version skip the remaining checks, so "--help" alone or "set --help" with no set
    // options both succeed.
    if (line.help || line.version) return result;
    if (line.command == Command::kNone) return fail("no command given");
    if (onGiven && offGiven) return fail("give --on or --off, not both");
    // location is not counted here, so "set --location 1" on its own is refused as a change of
    // nothing.
    if (line.command == Command::kSet && !line.set.on && !line.set.mode && !line.set.level && !line.set.color) {
        return fail("set needs at least one of --on, --off, --mode, --level, --color");
    }
    if (line.command == Command::kFirmware && line.firmwareFile.empty()) return fail("firmware needs a FILE");
    return result;
}

// kNone falls through to the program's text. set's text embeds ModeNameList and ColorNameList, so
// the lists shown match what SetOption accepts.
std::string HelpText(Command command)
{
    switch (command) {
    case Command::kStatus:
        return "Usage: lumivar status [--json]\n"
               "\n"
               "Shows whether the lighting controller is there, its firmware version and, for each\n"
               "location, whether it is on, its mode, level (0-8) and colour (#RRGGBB). Reads\n"
               "only: nothing is sent that changes the controller.\n"
               "\n"
               "  --json   one JSON object for scripts: {\"schema\":1, \"controller\":{\"found\",\n"
               "           \"version\", \"upgradeMode\"}, \"allOn\", \"locations\":[{\"index\", \"name\",\n"
               "           \"on\", \"mode\", \"modeCode\", \"level\", \"brightness\", \"color\",\n"
               "           \"storedColor\"}]}; without a controller \"found\" is false (exit code 3).\n";
    case Command::kSet:
        return "Usage: lumivar set [--location 0|1|all] [--on|--off] [--mode NAME] [--level N]\n"
               "                   [--color #RRGGBB|NAME]\n"
               "\n"
               "Changes the lighting as the window's panel does, with the same commands and pauses.\n"
               "\n"
               "  --location L   0 (BRYMO LOGO), 1 (EDGE LED) or all (the default)\n"
               "  --on, --off    switches the location's light (all: every light)\n"
               "  --mode NAME    " + ModeNameList() + "\n"
               "  --level N      brightness level 1 to 8\n"
               "  --color C      #RRGGBB or " + ColorNameList() + ";\n"
               "                 the colour at full brightness, shown at the location's level and\n"
               "                 kept in the settings file. Only STATIC, BREATHE, WINK and SLIDE\n"
               "                 take a colour.\n"
               "\n"
               "Mode, level and colour can be changed only while every light is on (as in the\n"
               "window); add --on to switch them on first. A change the lights as they are do not\n"
               "allow is refused before anything is sent (exit code 1).\n";
    case Command::kReset:
        return "Usage: lumivar reset\n"
               "\n"
               "The window's DEFAULT: both locations lit, static blue at full brightness; the\n"
               "stored colours become blue.\n";
    case Command::kApplySaved:
        return "Usage: lumivar apply-saved\n"
               "\n"
               "Sends each location the colour kept in the settings file, at the location's\n"
               "level. Meant for login and resume (see the systemd user unit lumivar-apply-saved).\n"
               "Does nothing while the lights are off.\n";
    case Command::kFirmware:
        return "Usage: lumivar firmware [--yes] FILE\n"
               "\n"
               "Writes FILE into the controller as the window's Firmware Update does: restarts the\n"
               "controller into its upgrade code, waits up to 30 s for it to come back, checks it,\n"
               "sends the file in CRC-checked blocks, restarts it and reads its version again.\n"
               "A controller found in its upgrade code (a failed update) is updated as it is.\n"
               "Shows a progress bar on a terminal, plain lines otherwise.\n"
               "\n"
               "  --yes   do not ask for confirmation (needed when not on a terminal)\n";
    case Command::kSuspend:
        return "Usage: lumivar suspend\n"
               "\n"
               "Before the PC sleeps: remembers what every location shows (on or off, mode, level,\n"
               "colour) in $XDG_RUNTIME_DIR/lumivar-asleep.ini, then switches every light off as\n"
               "the window's OFF does. A second suspend before a resume keeps the first memory.\n"
               "With --simulate the memory is simulated-asleep.ini beside the simulated controller.\n"
               "Run by the systemd sleep hook lib/systemd/system-sleep/lumivar (see the README).\n";
    case Command::kResume:
        return "Usage: lumivar resume\n"
               "\n"
               "After the PC woke: restores exactly what lumivar suspend remembered (a location\n"
               "that was off stays off), then forgets it. Waits up to 10 s for the controller to\n"
               "come back. Does nothing without a memory.\n";
    case Command::kNone: break;
    }
    return "Usage: lumivar [--simulate] [--trace] COMMAND [OPTIONS]\n"
           "\n"
           "Drives the lighting controller of a Kadu PC.\n"
           "\n"
           "Commands:\n"
           "  status        what the controller shows now (--json for scripts)\n"
           "  set           switch lights, pick mode, level and colour\n"
           "  reset         the defaults of the window's DEFAULT button\n"
           "  apply-saved   send the stored colours again (login, resume)\n"
           "  firmware      update the controller's firmware from a file\n"
           "  suspend       remember the lights and switch them off (before sleep)\n"
           "  resume        bring back what suspend remembered (after sleep)\n"
           "\n"
           "Options:\n"
           "  --simulate    use a simulated controller whose state is kept in\n"
           "                $XDG_STATE_HOME/lumivar/simulated-controller.bin, with its own\n"
           "                settings (simulated-settings.ini beside it)\n"
           "  --trace       write the controller requests to standard error\n"
           "  --help        this text; COMMAND --help for a command's\n"
           "  --version     the program's version\n"
           "\n"
           "Settings: $XDG_CONFIG_HOME/lumivar/settings.ini (default ~/.config/lumivar).\n"
           "\n"
           "Exit codes: 0 done, 1 a change refused (by the controller or as the lights are),\n"
           "no trustworthy answer, a controller that needs a firmware update, or an update\n"
           "failed, 2 bad arguments or value out of range, 3 no controller, 4 no permission\n"
           "(install the udev rule), 5 the controller is busy (another lumivar or program\n"
           "holds it).\n";
}
