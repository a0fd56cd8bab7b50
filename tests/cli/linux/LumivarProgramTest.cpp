/*
 * Runs the built lumivar binary through the shell as a user would. HOME, XDG_CONFIG_HOME and
 * XDG_STATE_HOME point into a per-test temporary folder, and XDG_RUNTIME_DIR is removed. Run
 * captures standard output and the exit code; standard error goes to /dev/null unless a file is
 * named. With --simulate, the controller and its settings live as files under the state folder, so
 * successive runs in one test see each other's changes, and tests check those files, the lock and
 * the help text directly.
 */
#include "MiniJson.h"
#include "TempFolder.h"

#include "linux/CommandLine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace clitest {
namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
};

// The built command as a user runs it, with its XDG folders in a folder of the test.
class LumivarProgram : public ::testing::Test {
protected:
    Outcome Run(const std::string& arguments, const std::string& stderrTo = "/dev/null")
    {
        // Arguments are pasted into the shell line unquoted, so they split on spaces, and
        // LUMIVAR_COMMAND_PATH is a string literal joined at compile time. Standard input comes
        // from /dev/null, so any prompt reads end of file.
        const std::string command = "env -u XDG_RUNTIME_DIR XDG_CONFIG_HOME='" + (home / "config").string() +
                                    "' XDG_STATE_HOME='" + (home / "state").string() + "' HOME='" +
                                    home.Path().string() + "' '" LUMIVAR_COMMAND_PATH "' " + arguments + " 2>" +
                                    stderrTo + " </dev/null";
        Outcome outcome;
        FILE* pipe = ::popen(command.c_str(), "r");
        // If the shell cannot be started, the outcome keeps exitCode -1 and empty output.
        if (pipe == nullptr) return outcome;
        std::array<char, 4096> buffer{};
        size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) outcome.out.append(buffer.data(), n);
        const int status = ::pclose(pipe);
        // A run ended by a signal also reports -1.
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    TempFolder home;
};

TEST_F(LumivarProgram, SimulatedControllerKeepsItsStateFromOneRunToTheNext)
{
    const Outcome first = Run("--simulate status --json");
    ASSERT_EQ(first.exitCode, kExitOk) << first.out;
    const auto before = minijson::Parse(first.out);
    ASSERT_TRUE(before) << first.out;
    EXPECT_TRUE((*before)["controller"]["found"].boolean);

    const Outcome set = Run("--simulate set --mode BREATHE --color blue");
    ASSERT_EQ(set.exitCode, kExitOk) << set.out;

    // The flag may come after the command. This separate process sees the colour set by the
    // previous run.
    const Outcome second = Run("status --json --simulate");
    ASSERT_EQ(second.exitCode, kExitOk);
    const auto after = minijson::Parse(second.out);
    ASSERT_TRUE(after) << second.out;
    for (const minijson::Value& location : (*after)["locations"].items) {
        EXPECT_EQ(location["mode"].text, "BREATHE");
        EXPECT_EQ(location["color"].text, "#0000FF");
        EXPECT_EQ(location["storedColor"].text, "#0000FF");
    }
    EXPECT_TRUE(std::filesystem::exists(home / "state/lumivar/simulated-controller.bin"));
    // The stored colour lands in the simulated settings file under the program's section name.
    EXPECT_NE(TempFolder::ReadFile(home / "state/lumivar/simulated-settings.ini")
                  .find("[hanlde_1]\nmaxR=0\nmaxG=0\nmaxB=255\n"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home / "config/lumivar/settings.ini"));   // the real ones stay untouched
}

TEST_F(LumivarProgram, HelpForEachCommandAndUsageErrors)
{
    for (const char* command : {"", "status ", "set ", "reset ", "apply-saved ", "firmware ", "suspend ", "resume "}) {
        const Outcome help = Run(std::string(command) + "--help");
        EXPECT_EQ(help.exitCode, kExitOk) << command;
        std::string usage = "Usage: lumivar " + std::string(command);
        if (usage.back() == ' ') usage.pop_back();
        // rfind at position 0 tests that the output starts with the usage line. For bare --help
        // the trailing space is dropped, giving "Usage: lumivar".
        EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    }
    EXPECT_EQ(Run("--version").out, "lumivar " LUMIVAR_VERSION_TEXT "\n");
    EXPECT_EQ(Run("").exitCode, kExitUsage);
    EXPECT_EQ(Run("--simulate set --level 11").exitCode, kExitUsage);
    EXPECT_EQ(Run("paint").exitCode, kExitUsage);
}

TEST_F(LumivarProgram, SecondCommandOnTheSameControllerIsTurnedAwayAsBusy)
{
    const std::filesystem::path lock = home / "state/lumivar/simulated-controller.lock";
    TempFolder::WriteFile(lock, "");
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // While the test holds an exclusive flock on the lock file, a simulated run exits with
    // kExitBusy and reports busy on standard error. Closing the descriptor releases the lock.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const std::string errors = (home / "errors.txt").string();
    EXPECT_EQ(Run("--simulate status", errors).exitCode, kExitBusy);
    EXPECT_NE(TempFolder::ReadFile(errors).find("busy"), std::string::npos);
    ::close(fd);
    EXPECT_EQ(Run("--simulate status").exitCode, kExitOk);
}

TEST_F(LumivarProgram, TraceLinesNameTheirSourceByItsPathInTheTree)
{
    const std::string errors = (home / "trace.txt").string();
    ASSERT_EQ(Run("--simulate --trace status", errors).exitCode, kExitOk);
    const std::string trace = TempFolder::ReadFile(errors);
    ASSERT_NE(trace.find("CMD: ["), std::string::npos) << trace;
    size_t lines = 0;
    // Each step jumps past the next newline. The break stops the loop before npos + 1 would wrap
    // to 0, and a trailing newline ends it through the size check instead.
    for (size_t at = 0; at < trace.size(); at = trace.find('\n', at) + 1) {
        EXPECT_EQ(trace.compare(at, 15, "T507Ctrl/linux/"), 0) << trace.substr(at, 80);
        ++lines;
        if (trace.find('\n', at) == std::string::npos) break;
    }
    EXPECT_GT(lines, 3u);
}

TEST_F(LumivarProgram, SuspendAndResumeKeepTheirMemoryBetweenRuns)
{
    const auto lit = [this] {
        const auto json = minijson::Parse(Run("--simulate status --json").out);
        std::vector<bool> on;
        // An unparsable status yields an empty vector, which then fails the comparisons instead of
        // crashing.
        if (json) for (const minijson::Value& location : (*json)["locations"].items) on.push_back(location["on"].boolean);
        return on;
    };
    ASSERT_EQ(Run("--simulate set --location 1 --off").exitCode, kExitOk);
    ASSERT_EQ(lit(), (std::vector<bool>{true, false}));

    ASSERT_EQ(Run("--simulate suspend").exitCode, kExitOk);
    EXPECT_EQ(lit(), (std::vector<bool>{false, false}));
    EXPECT_TRUE(std::filesystem::exists(home / "state/lumivar/simulated-asleep.ini"));

    ASSERT_EQ(Run("--simulate resume").exitCode, kExitOk);
    EXPECT_EQ(lit(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(std::filesystem::exists(home / "state/lumivar/simulated-asleep.ini"));
}

// Links planted where the command keeps its state lead nowhere: the state is written
// under a name no one can guess and renamed into place, the lock is never followed.
TEST_F(LumivarProgram, LinksPlantedInTheStateFolderAreNotFollowed)
{
    const std::filesystem::path state = home / "state/lumivar";
    TempFolder::WriteFile(home / "victim", "the user's own file");
    std::filesystem::create_directories(state);
    // A symlink named like a temporary beside the state file points at the user's file. After the
    // run, that file is unchanged and the state file is a regular file, not a link.
    std::filesystem::create_symlink(home / "victim", state / "simulated-controller.bin.new");
    ASSERT_EQ(Run("--simulate status").exitCode, kExitOk);
    EXPECT_EQ(TempFolder::ReadFile(home / "victim"), "the user's own file");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(state / "simulated-controller.bin")));
    // The state file is created with owner read and write permissions only.
    EXPECT_EQ(std::filesystem::status(state / "simulated-controller.bin").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    std::filesystem::remove(state / "simulated-controller.lock");
    // A dangling symlink in place of the lock must make the run fail and name the lock on standard
    // error, without creating the link's target.
    std::filesystem::create_symlink(home / "made-by-lumivar", state / "simulated-controller.lock");
    const std::string errors = (home / "errors.txt").string();
    EXPECT_EQ(Run("--simulate status", errors).exitCode, kExitFailed);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(home / "made-by-lumivar")));
    EXPECT_NE(TempFolder::ReadFile(errors).find("simulated-controller.lock"), std::string::npos);
}

}  // namespace
}  // namespace clitest
