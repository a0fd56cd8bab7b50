/*
 * Tests that lights-out and restore on a two-location panel switch lit locations off and back on,
 * and put back each remembered record. The tests check this through the on/off frames the
 * simulated controller received, the pauses recorded and the controller's location records. They
 * also check that repeated notices keep the first memory, that a controller that is not ready gets
 * nothing, and that a failed restore can be tried again. The last two tests cover the sleep-memory
 * text: each record is 22 hex digits, and records are split by single spaces.
 */
#include "PanelFixture.h"

#include "lighting/SleepLighting.h"
#include "lighting/SleepMemory.h"
#include "support/EveningLights.h"

namespace paneltest {
namespace {

// Command byte of the on/off set frames that Switches picks out of Sets().
constexpr uint8_t kOnOff = 0x03;

class SleepLightingTest : public PanelStack {
protected:
    // Every test starts from the EveningLights controller state.
    SleepLightingTest() : PanelStack(EveningLights()) {}

    // Snapshot of both locations, compared whole against later snapshots so that any byte changed
    // by sleep or restore shows.
    std::vector<SimLocationRecord> Records() const { return {controller.Location(0), controller.Location(1)}; }

    // The on/off commands the controller received, as (location, on).
    std::vector<std::pair<int, bool>> Switches() const
    {
        std::vector<std::pair<int, bool>> out;
        for (const auto& [command, payload] : Sets()) {
            // The location is the last byte of a big-endian location field, and the on flag is bit
            // 0 of the first byte: SetOnOff(1, true) sends 81 00 01 and gives (1, true). Frames of
            // another length are skipped.
            if (command == kOnOff && payload.size() == 3) out.emplace_back(payload[2], (payload[0] & 1) != 0);
        }
        return out;
    }

    // Built after the PanelStack base, so the session, manager and pause recorder it takes already
    // exist. The pauses it makes are the ones pauses.Recorded() reports.
    SleepLighting sleep{panel.Session(), manager, pauses};
};

TEST_F(SleepLightingTest, AllOffAtSleepAndExactlyWhatWasLitAfterwards)
{
    Connect();
    const auto before = Records();

    ASSERT_TRUE(sleep.LightsOut());
    EXPECT_TRUE(sleep.Asleep());
    for (const SimLocationRecord& r : Records()) EXPECT_FALSE(r.On());
    // The panel's all-off: each location twice, 100 ms apart, then the step's 200 ms.
    EXPECT_EQ(Switches(), (std::vector<std::pair<int, bool>>{{0, false}, {0, false}, {1, false}, {1, false}}));
    EXPECT_EQ(pauses.Recorded(), (std::vector<uint32_t>{100, 100, 100, 100, 200}));
    auto asleep = before;
    // Only location 0 was lit, and lights-out clears its byte 6, the byte holding the on flag.
    // Location 1 was already dark and stays as it was.
    asleep[0].record[6] = 0x00;
    EXPECT_EQ(Records(), asleep);   // dark, but the look is kept

    // Clears what was sent so far, so the switches checked next come from Restore alone.
    Forget();
    ASSERT_TRUE(sleep.Restore());
    EXPECT_FALSE(sleep.Asleep());
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(Switches(), (std::vector<std::pair<int, bool>>{{0, true}, {0, true}}));   // location 1 stays dark
}

// A second LightsOut while asleep must not overwrite the memory with the dark records, or Restore
// would bring back darkness.
TEST_F(SleepLightingTest, ABurstOfNoticesKeepsTheFirstMemory)
{
    Connect();
    const auto before = Records();
    ASSERT_TRUE(sleep.LightsOut());
    Forget();
    EXPECT_TRUE(sleep.LightsOut());    // display off, then sleep
    EXPECT_TRUE(Sets().empty());
    ASSERT_TRUE(sleep.Restore());
    EXPECT_EQ(Records(), before);
    Forget();
    EXPECT_TRUE(sleep.Restore());      // resume, then display on
    EXPECT_TRUE(Sets().empty());
}

// Restore writes the whole remembered look back, not just the on/off state. Another program's
// effect and colour on location 0, and location 1 switched on, are all undone.
TEST_F(SleepLightingTest, WhatChangedWhileAsleepIsPutBack)
{
    Connect();
    const auto before = Records();
    ASSERT_TRUE(sleep.LightsOut());
    ControllerLink& link = *manager.Controller();
    link.SetEffect(0, 0x0B, 6, 0, 0, 0, 31, false, false);   // another program's rainbow at level 1
    link.SetColor(0, 255, 0, 0, true);
    link.SetOnOff(1, true);                                     // and the owner's dark location lit
    ASSERT_TRUE(sleep.Restore());
    EXPECT_EQ(Records(), before);
}

// Both refusals must happen before anything is sent, which ReceivedFrames checks at the start and
// the end.
TEST_F(SleepLightingTest, NothingIsSentOrRememberedWithoutAReadyController)
{
    EXPECT_FALSE(sleep.LightsOut());   // not connected
    EXPECT_FALSE(sleep.Asleep());
    EXPECT_TRUE(controller.ReceivedFrames().empty());

    // A controller left in its boot loader takes no lighting commands.
    SendIntoUpgradeCode();
    panel.SetUpdateIncomplete(true);
    int32_t linkState = LightingPanel::kLinkReady;
    panel.ConnectAndRead(linkState);
    ASSERT_TRUE(panel.UpdateNeeded());
    Forget();
    EXPECT_FALSE(sleep.LightsOut());
    EXPECT_FALSE(sleep.Asleep());
    // Gives Restore a memory to act on, so its refusal comes from the boot-loader controller and
    // not from an empty memory.
    sleep.Remember({HandleConfig{}});
    EXPECT_FALSE(sleep.Restore());
    EXPECT_TRUE(controller.ReceivedFrames().empty());
}

// A failed Restore keeps Asleep true and the memory with it, so the later Restore on a fresh
// connection can still put back the original records.
TEST_F(SleepLightingTest, ARestoreThatFailsKeepsItsMemoryForTheNextTry)
{
    Connect();
    const auto before = Records();
    ASSERT_TRUE(sleep.LightsOut());
    controller.Remove();
    controller.Return();               // back under a new path: the old handle is dead
    EXPECT_FALSE(sleep.Restore());
    EXPECT_TRUE(sleep.Asleep());

    manager.Disconnect();
    manager.RefreshNames();
    int32_t linkState = LightingPanel::kLinkReady;
    panel.ConnectAndRead(linkState);
    ASSERT_EQ(linkState, LightingPanel::kLinkReady);
    ASSERT_TRUE(sleep.Restore());
    EXPECT_EQ(Records(), before);
}

// Traced record: mode 06, effect parameter AB, timing1 48000 = BB80, timing2 1234, flags 80, then
// red 01, green FE, blue 7F and brightness 9F, for 11 bytes and 22 digits. The default b is all
// zero digits, after one space.
TEST(SleepMemory, RecordsGoThroughTheirTextUnchanged)
{
    HandleConfig a;
    a.mode = 6;
    a.effectParameter = 0xAB;
    a.timing1 = 48000;
    a.timing2 = 0x1234;
    a.flags = 0x80;
    a.red = 1;
    a.green = 0xFE;
    a.blue = 0x7F;
    a.brightness = 0x9F;
    HandleConfig b;
    const std::wstring text = FormatSleepMemory({a, b});
    EXPECT_EQ(text, L"06ABBB80123480" L"01FE7F9F 0000000000000000000000");
    const auto back = ParseSleepMemory(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0], a);
    EXPECT_EQ((*back)[1], b);
    EXPECT_TRUE(ParseSleepMemory(L"06abbb8012348001fe7f9f"));   // lower-case digits too
}

// Each entry differs from a valid text in one way: empty, 21 or 23 digits, a stray or doubled
// space, a non-hex letter, a 0x prefix, a digit outside ASCII, or seventeen otherwise valid
// records.
TEST(SleepMemory, AnythingElseIsRefused)
{
    const std::wstring record = L"0000000000000000000000";
    std::wstring seventeen;
    // Joins the records with single spaces, so only their count makes this text wrong.
    for (int i = 0; i < 17; ++i) seventeen += (i ? L" " : L"") + record;
    const std::vector<std::wstring> refused = {
        std::wstring(), record.substr(1), record + L"0", record + L" ", L" " + record, record + L"  " + record,
        L"000000000000000000000G", L"0x0000000000000000000000", L"00000000000\u0660000000000", seventeen};
    for (const std::wstring& text : refused) {
        EXPECT_FALSE(ParseSleepMemory(text)) << std::string(text.begin(), text.end());
    }
}

}  // namespace
}  // namespace paneltest
