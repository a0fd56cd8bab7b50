#include "CliStack.h"
#include "TempFolder.h"

#include "support/EveningLights.h"

#include <cstdlib>
#include <filesystem>

namespace clitest {
namespace {

constexpr uint8_t kSetOnOff = 0x03;

class CliSleep : public CliStack {
protected:
    CliSleep() : CliStack(EveningLights()) { asleepFile = folder / "run/lumivar-asleep.ini"; }

    std::vector<SimLocationRecord> Records() const { return {controller.Location(0), controller.Location(1)}; }

    // Whether any on/off command switched this location on.
    bool SwitchedOn(uint8_t location) const
    {
        for (const auto& [command, payload] : Sets()) {
            if (command == kSetOnOff && payload.size() == 3 && payload[2] == location && (payload[0] & 1) != 0) {
                return true;
            }
        }
        return false;
    }

    TempFolder folder;
};

TEST_F(CliSleep, SuspendSwitchesOffAndResumeBringsBackExactlyWhatWasLit)
{
    const auto before = Records();
    ASSERT_EQ(Run({"suspend"}), kExitOk) << err.str();
    for (const SimLocationRecord& r : Records()) EXPECT_FALSE(r.On());
    EXPECT_EQ(controller.Location(0).Mode(), 1);   // dark, the look kept
    // Each location's record as the controller sends it: BREATHE at level 5, lit, green;
    // static blue at full brightness, dark.
    EXPECT_NE(TempFolder::ReadFile(asleepFile).find("[Asleep]\nRecords=0100BB80005080009F009F 0000BB800000000000FFFF\n"),
              std::string::npos);

    Forget();
    ASSERT_EQ(Run({"resume"}), kExitOk) << err.str();
    EXPECT_EQ(Records(), before);
    EXPECT_FALSE(SwitchedOn(1));
    EXPECT_FALSE(std::filesystem::exists(asleepFile));

    Forget();
    ASSERT_EQ(Run({"resume"}), kExitOk);   // nothing remembered: nothing to do
    EXPECT_TRUE(Sets().empty());
    EXPECT_NE(out.str().find("Nothing to restore"), std::string::npos);
}

TEST_F(CliSleep, ASecondSuspendKeepsTheFirstMemory)
{
    const auto before = Records();
    ASSERT_EQ(Run({"suspend"}), kExitOk) << err.str();
    ASSERT_EQ(Run({"set", "--location", "1", "--on"}), kExitOk) << err.str();   // lit in between
    ASSERT_EQ(Run({"suspend"}), kExitOk) << err.str();
    for (const SimLocationRecord& r : Records()) EXPECT_FALSE(r.On());
    ASSERT_EQ(Run({"resume"}), kExitOk) << err.str();
    EXPECT_EQ(Records(), before);   // location 1 dark again, as before the first suspend
}

TEST_F(CliSleep, ResumeWithoutTheControllerKeepsTheMemoryForTheNextOne)
{
    const auto before = Records();
    ASSERT_EQ(Run({"suspend"}), kExitOk) << err.str();
    controller.Remove();
    pauses.Forget();
    EXPECT_EQ(Run({"resume"}), kExitNoController);
    EXPECT_EQ(pauses.Recorded(), std::vector<uint32_t>(9, 1000));   // ten looks, a second apart
    EXPECT_TRUE(std::filesystem::exists(asleepFile));

    controller.Return();
    ASSERT_EQ(Run({"resume"}), kExitOk) << err.str();
    EXPECT_EQ(Records(), before);
}

TEST_F(CliSleep, UnusableMemoryNeitherSwitchesOffNorRestores)
{
    // No place to keep the memory: nothing is switched off.
    TempFolder::WriteFile(folder / "run", "a file where the folder should be");
    EXPECT_EQ(Run({"suspend"}), kExitFailed);
    EXPECT_TRUE(controller.Location(0).On());
    std::filesystem::remove(folder / "run");

    // A damaged memory restores nothing and goes.
    TempFolder::WriteFile(asleepFile, "[Asleep]\nRecords=01zz\n");
    Forget();
    EXPECT_EQ(Run({"resume"}), kExitFailed);
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    EXPECT_FALSE(std::filesystem::exists(asleepFile));
}

// The systemd sleep hook as cmake --install writes it, with a stand-in for the command.
TEST(SleepHook, SuspendBeforeEverySleepResumeAfterItWithTheMemoryInRun)
{
    TempFolder folder;
    const std::filesystem::path source = LUMIVAR_SLEEP_HOOK_TEMPLATE;
    std::string hook = TempFolder::ReadFile(source);
    ASSERT_FALSE(hook.empty()) << source;
    const std::string command = (folder / "lumivar").string();
    for (size_t at; (at = hook.find("@LUMIVAR_COMMAND@")) != std::string::npos;) hook.replace(at, 17, command);
    TempFolder::WriteFile(folder / "hook", hook);
    TempFolder::WriteFile(folder / "lumivar", "#!/bin/sh\necho \"$XDG_RUNTIME_DIR $*\" >>'" + (folder / "calls").string() + "'\n");
    std::filesystem::permissions(folder / "hook", std::filesystem::perms::owner_all);
    std::filesystem::permissions(folder / "lumivar", std::filesystem::perms::owner_all);

    for (const char* arguments : {"pre suspend", "post suspend", "pre hibernate", "post hibernate", "other"}) {
        const std::string run = "env -u XDG_RUNTIME_DIR '" + (folder / "hook").string() + "' " + arguments;
        EXPECT_EQ(std::system(run.c_str()), 0) << arguments;
    }
    EXPECT_EQ(TempFolder::ReadFile(folder / "calls"), "/run suspend\n/run resume\n/run suspend\n/run resume\n");
}

}  // namespace
}  // namespace clitest
