/*
 * Parses the arguments and answers usage errors, help and version at once, before anything is
 * opened. Otherwise it picks the settings and lock folders, takes a run lock so only one command
 * drives the controller, builds a CliContext and passes it to RunCommand against either hidraw or
 * a simulated controller. After a simulated run, the simulator's state is saved for the next run
 * whatever the command's result.
 */
#include "link/DebugTrace.h"
#include "linux/CliSupport.h"
#include "linux/CommandLine.h"
#include "linux/HidrawServices.h"
#include "linux/IniFileSettingsStore.h"
#include "linux/LumivarCommands.h"
#include "linux/ReplaceFile.h"
#include "sim/SimKaduPc.h"

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

bool AskOnTerminal(const std::string& question)
{
    std::cout << question << std::flush;
    std::string answer;
    // End of input counts as no; only "y", "Y" or "yes" count as yes.
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace

// The `lumivar` command: the lighting controller through hidraw, or the simulated
// controller of the demo with --simulate, its state kept in a file between runs.
int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParseResult parsed = ParseCommandLine(arguments);
    const CommandLine& line = parsed.line;
    // The hint names the command only when the parser got far enough to know it, e.g. "Try
    // 'lumivar suspend --help'."
    if (!parsed.error.empty()) {
        const std::string command = CommandName(line.command);
        std::cerr << "lumivar: " << parsed.error << "\nTry 'lumivar " << (command.empty() ? "" : command + " ")
                  << "--help'.\n";
        return kExitUsage;
    }
    if (line.help) {
        std::cout << HelpText(line.command);
        return kExitOk;
    }
    if (line.version) {
        std::cout << "lumivar " << LUMIVAR_VERSION << '\n';
        return kExitOk;
    }

    // With --simulate both settings and lock live in the state folder, so a simulated run never
    // takes the lock a real controller's commands wait on.
    const std::filesystem::path settingsFolder = line.simulate ? StateFolder() : ConfigFolder();
    const std::filesystem::path lockFolder = line.simulate ? StateFolder() : RuntimeFolder();
    if (settingsFolder.empty() || lockFolder.empty()) {
        std::cerr << "lumivar: no home folder: HOME is not an absolute path and the password database has no "
                     "home for this user (set HOME, or XDG_CONFIG_HOME and XDG_STATE_HOME)\n";
        return kExitFailed;
    }

    StreamTraceSink trace(std::cerr);
    // The sink is a local; it is uninstalled before main returns so nothing traces into it after
    // it is gone.
    if (line.trace) InstallTraceSink(&trace);

    // The simulated controller has settings of its own, so trying it out never touches
    // the colours a real controller gets back at login.
    IniFileSettingsStore settings(settingsFolder / (line.simulate ? "simulated-settings.ini" : "settings.ini"));
    SleepPauses pauses;
    PlainTaskThreads threads;
    PosixFirmwareFile firmwareFile;

    const std::filesystem::path lockFile = lockFolder / (line.simulate ? "simulated-controller.lock" : "lumivar.lock");
    RunLock lock;
    std::string lockError;
    // The lock stays held until main returns, covering the command and the simulator's save. A
    // "busy" error gets its own exit code so scripts can tell it from other failures.
    if (!lock.Acquire(lockFile, lockError)) {
        if (lockError == "busy") {
            std::cerr << "lumivar: the lighting controller is busy: another lumivar command is running\n";
            return kExitBusy;
        }
        std::cerr << "lumivar: " << lockError << '\n';
        return kExitFailed;
    }

    auto run = [&](HidServices& hid) {
        // confirm starts empty and is only set when stdin is a terminal, so commands can see there
        // is no one to ask.
        CliContext context{hid, settings, pauses, threads, firmwareFile, std::cout, std::cerr, false, {}, {}, {}};
        context.outIsTerminal = ::isatty(STDOUT_FILENO) != 0;
        // The simulated controller is the user's own to rewrite.
        context.mayUpdateFirmware = line.simulate || RootOrMemberOf(kFirmwareGroup);
        if (::isatty(STDIN_FILENO) != 0) context.confirm = AskOnTerminal;
        context.asleepFile = line.simulate ? StateFolder() / "simulated-asleep.ini" : RuntimeFolder() / "lumivar-asleep.ini";
        return RunCommand(line, context);
    };

    int result = kExitOk;
    if (line.simulate) {
        SimKaduPc pc(StateFolder() / "simulated-controller.bin");
        // The simulator's bus stands in for hidraw, so RunCommand runs the same path for both.
        result = run(pc.bus);
        // Through a new file of a name no one can guess, readable by the user alone.
        const std::vector<uint8_t> snapshot = pc.Snapshot();
        // Saved even when the command failed, so the simulated controller keeps any change it did
        // make.
        if (!ReplaceFile(pc.StateFile(),
                         std::string_view(reinterpret_cast<const char*>(snapshot.data()), snapshot.size()), 0600)) {
            std::cerr << "lumivar: cannot save the simulated controller in " << pc.StateFile().string() << '\n';
            // A failed save only changes the exit code when the command itself succeeded, so an
            // earlier failure's code is kept.
            if (result == kExitOk) result = kExitFailed;
        }
    } else {
        HidrawServices hid;
        result = run(hid);
    }
    InstallTraceSink(nullptr);
    return result;
}
