/*
 * Drives the lighting panel end to end through PanelStack: fake buttons, level controls and a
 * colour plate over the device manager, the HID bus and a simulated controller on a simulated
 * clock. Each test calls panel methods as the window would (select, pick, Apply, ConnectAndRead,
 * ResetToDefault). It then checks the set frames the controller received via Sets, the pauses
 * recorded between them, the colours stored per location and the trace lines. Connect and Forget
 * clear earlier traffic, so each check sees only what the step under test sent. Further fixtures
 * swap in controllers that are factory-fresh, slow to restart, without records or half-updated.
 */
#include "PanelFixture.h"

#include <algorithm>

namespace paneltest {
namespace {

using Sent = std::vector<std::pair<uint8_t, Bytes>>;

// Matches the text anywhere in a line, not only at its start. The expected strings end in carriage
// return and line feed, so a whole trace line is compared.
bool HasLineStartingWith(const std::vector<std::wstring>& lines, const std::wstring& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::wstring& line) { return line.find(text) != std::wstring::npos; });
}

class LightingPanelTest : public PanelStack {};

// One mode click: the level shown on the first level control, and the full payload of the 0x08
// frame that Apply must send.
struct ModeCase {
    int mode;
    int level;
    Bytes effect;
};

class ModeClicks : public PanelStack, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeClicks, SendTheModeWithItsTiming)
{
    Connect();
    levels[0].level = GetParam().level;
    panel.SelectMode(GetParam().mode);
    EXPECT_EQ(modes[GetParam().mode].state, 1);
    panel.Apply();
    EXPECT_EQ(Sets(), (Sent{{0x08, GetParam().effect}}));
    // Each mode frame is followed by one pause of 200.
    EXPECT_EQ(pauses.Recorded(), std::vector<uint32_t>{200});
}

// Payload bytes are location 0, the field mask, the mode, then timing1 and timing2 as big-endian
// words. For BREATHE at level 8, 0xBB80 is 48000 and 0x0014 is 20; RAINBOW uses 0x12C0, which is
// 4800. STATIC sends only the location, mask 0x01 and the mode.
INSTANTIATE_TEST_SUITE_P(Modes, ModeClicks,
                         ::testing::Values(ModeCase{1, 8, {0x00, 0x03, 0x01, 0xBB, 0x80, 0x00, 0x14}},
                                           ModeCase{1, 1, {0x00, 0x03, 0x01, 0xBB, 0x80, 0x00, 0xA0}},
                                           ModeCase{6, 1, {0x00, 0x03, 0x06, 0x12, 0xC0, 0x00, 0x08}},
                                           ModeCase{6, 8, {0x00, 0x03, 0x06, 0x12, 0xC0, 0x00, 0x01}},
                                           ModeCase{0, 5, {0x00, 0x01, 0x00}}));

TEST_F(LightingPanelTest, ModeClickWithoutLocationOnlyHighlights)
{
    panel.SelectMode(1);  // never connected: no location selected
    EXPECT_EQ(modes[1].state, 1);
    EXPECT_EQ(modes[0].state, 0);
    // Without a selected location the click only moves the highlight: nothing is queued, no apply
    // is scheduled, and Apply sends no frame.
    EXPECT_TRUE(panel.Pending().Empty());
    EXPECT_EQ(host.applyScheduled, 0);
    panel.Apply();
    EXPECT_TRUE(controller.ReceivedFrames().empty());
}

TEST_F(LightingPanelTest, LevelSendsBrightnessThenScaledColourThenMode)
{
    Connect();
    levels[0].level = 3;
    panel.LevelPicked();
    // Level 3 is stored as brightness 95, which is 32 × 3 − 1, or 0x5F.
    EXPECT_EQ(panel.Configurations()[0].brightness, 95);
    panel.Apply();
    // A brightness change sends three frames in order. First the brightness (location, mask 0x08,
    // 0x5F), then the stored full colour blue scaled to 95, then the static mode again.
    EXPECT_EQ(Sets(), (Sent{{0x08, {0x00, 0x08, 0x5F}},
                           {0x04, {0x80, 0x00, 0x00, 0x5F, 0x00, 0x00}},
                           {0x08, {0x00, 0x01, 0x00}}}));
    EXPECT_EQ(controller.Location(0).Brightness(), 95);
}

TEST_F(LightingPanelTest, CustomColourStoresFullBrightnessAndSendsThePick)
{
    Connect();
    // A half-red pick is sent as picked but stored scaled to full brightness, with 128 becoming
    // 255. The trace shows its HSV value as 128/255 = 0.501961.
    panel.ColorPicked({128, 0, 0});
    panel.Apply();
    EXPECT_EQ(Sets(), (Sent{{0x04, {0x80, 0x80, 0x00, 0x00, 0x00, 0x00}}}));
    EXPECT_EQ(Stored(0, L"maxR"), L"255");
    EXPECT_EQ(Stored(0, L"maxG"), L"0");
    EXPECT_EQ(Stored(0, L"maxB"), L"0");
    EXPECT_TRUE(HasLineStartingWith(trace.Lines(), L"H:0.000000,S:1.000000,V:0.501961\r\n"));
    EXPECT_TRUE(HasLineStartingWith(trace.Lines(), L"WriteMaxRGBSettings,location:0,r:255,g:0,B:0\r\n"));
}

TEST_F(LightingPanelTest, PresetIsStoredAtFullBrightnessAndSentAtTheLevel)
{
    // Preset 4 is blue. At level 8 it goes out as 0xFF and at level 4 (brightness 127) as 0x7F,
    // but the stored value is 255 both times.
    for (const auto& [level, blue] : {std::pair{8, 0xFF}, std::pair{4, 0x7F}}) {
        Connect();
        levels[0].level = level;
        plate.state.clickKind = ColorPlateState::kClickPreset;
        plate.state.clickedIndex = 4;
        panel.PlateClicked();
        panel.Apply();
        EXPECT_EQ(Sets(), (Sent{{0x04, {0x80, 0x00, 0x00, static_cast<uint8_t>(blue), 0x00, 0x00}}})) << level;
        EXPECT_EQ(Stored(0, L"maxB"), L"255");
        EXPECT_EQ(Stored(0, L"maxR"), L"0");
    }
}

TEST_F(LightingPanelTest, StoredColourOfNoPresetShowsPresetOne)
{
    // 255,128,0 matches no preset, so the plate falls back to preset 1 for both its picture and
    // its last preset.
    StoreColor(0, L"255", L"128", L"0");
    Connect();
    EXPECT_EQ(plate.state.shownPicture, 1);
    EXPECT_EQ(plate.state.lastPreset, 1);
}

TEST_F(LightingPanelTest, ConnectShowsTheControllerOnThePanel)
{
    Connect();
    // The simulated controller reports this version. Location 0 is selected, so only its level
    // control is enabled; the static mode is highlighted and the plate shows blue at level 8.
    EXPECT_EQ(host.version, L"V 1.0.3");
    EXPECT_FALSE(host.deviceNotFound);
    EXPECT_EQ(panel.SelectedLocation(), 0);
    EXPECT_EQ(locations[0].state, 1);
    EXPECT_EQ(locations[1].state, 0);
    EXPECT_EQ(allOn.state, 1);
    EXPECT_EQ(allOff.state, 0);
    EXPECT_EQ(modes[0].state, 1);  // static
    EXPECT_TRUE(levels[0].enabled);
    EXPECT_FALSE(levels[1].enabled);
    EXPECT_EQ(levels[0].level, 8);
    EXPECT_EQ(plate.state.shownPicture, 4);  // blue
    EXPECT_TRUE(plate.state.on);
    EXPECT_TRUE(groups[1].enabled);
    EXPECT_TRUE(groups[2].disabledFlag);
}

TEST_F(LightingPanelTest, AllOffAndAllOnSwitchEveryLocationTwice)
{
    Connect();
    // Switching all off also clears the selected location.
    panel.SwitchAll(false);
    EXPECT_EQ(panel.SelectedLocation(), kNoLocation);
    panel.Apply();
    // Each location gets its off frame (0x80, 0, location) twice, and each frame is followed by a
    // pause of 100. A final pause of 200 closes the run.
    EXPECT_EQ(Sets(), (Sent{{0x03, {0x80, 0x00, 0x00}},
                           {0x03, {0x80, 0x00, 0x00}},
                           {0x03, {0x80, 0x00, 0x01}},
                           {0x03, {0x80, 0x00, 0x01}}}));
    EXPECT_EQ(pauses.Recorded(), (std::vector<uint32_t>{100, 100, 100, 100, 200}));
    EXPECT_FALSE(modes[0].enabled);
    EXPECT_FALSE(plate.state.on);
    EXPECT_EQ(plate.state.shownPicture, 9);
    EXPECT_EQ(allOff.state, 1);

    Forget();
    panel.SwitchAll(true);
    panel.Apply();
    // Switching on sends 0x81 twice per location, then that location's stored full colour, blue.
    // Each of the six frames is followed by a pause of 100, and location 0 is selected again.
    EXPECT_EQ(Sets(), (Sent{{0x03, {0x81, 0x00, 0x00}},
                           {0x03, {0x81, 0x00, 0x00}},
                           {0x04, {0x80, 0x00, 0x00, 0xFF, 0x00, 0x00}},
                           {0x03, {0x81, 0x00, 0x01}},
                           {0x03, {0x81, 0x00, 0x01}},
                           {0x04, {0x80, 0x00, 0x00, 0xFF, 0x00, 0x01}}}));
    EXPECT_EQ(pauses.Recorded(), (std::vector<uint32_t>{100, 100, 100, 100, 100, 100, 200}));
    EXPECT_EQ(panel.SelectedLocation(), 0);
    EXPECT_TRUE(modes[0].enabled);
}

TEST_F(LightingPanelTest, ActionsOfOneKindAreSentOnceAndKindsInOrder)
{
    Connect();
    // Picking mode 1 and then mode 4 queues only one mode change, and the brightness change brings
    // colour and mode after it.
    panel.SelectMode(1);
    levels[0].level = 8;
    panel.LevelPicked();
    panel.SelectMode(4);
    panel.Apply();
    const Sent sent = Sets();
    ASSERT_EQ(sent.size(), 4u);
    // The mode change was queued first and goes first, carrying the last picked mode 4. It is sent
    // again after the colour, and each mode frame gets a pause of 200.
    EXPECT_EQ(sent[0], (std::pair<uint8_t, Bytes>{0x08, {0x00, 0x03, 0x04, 0xBB, 0x80, 0x00, 0x64}}));  // mode first
    EXPECT_EQ(sent[1].second, (Bytes{0x00, 0x08, 0xFF}));                                             // brightness
    EXPECT_EQ(sent[2].first, 0x04);
    EXPECT_EQ(sent[3], sent[0]);
    EXPECT_EQ(pauses.Recorded(), (std::vector<uint32_t>{200, 200}));
}

TEST_F(LightingPanelTest, SelectingALocationDropsPendingChanges)
{
    Connect();
    // Moving to another location discards the queued mode, so Apply sends nothing, and the new
    // location's level control becomes enabled.
    panel.SelectMode(3);
    panel.SelectLocation(1);
    EXPECT_TRUE(panel.Pending().Empty());
    EXPECT_EQ(locations[1].state, 1);
    EXPECT_EQ(locations[0].state, 0);
    EXPECT_TRUE(levels[1].enabled);
    panel.Apply();
    EXPECT_TRUE(Sets().empty());
}

TEST_F(LightingPanelTest, StepsForALocationDoNothingOnceAllAreSwitchedOff)
{
    Connect();
    panel.SelectMode(1);
    levels[0].level = 2;
    panel.LevelPicked();
    // After SwitchAll(false) no location is selected, so the queued mode and level produce nothing
    // and only the four off frames go out.
    panel.SwitchAll(false);
    panel.Apply();
    for (const auto& [command, payload] : Sets()) EXPECT_EQ(command, 0x03);
    EXPECT_EQ(Sets().size(), 4u);
}

TEST_F(LightingPanelTest, DefaultRestoresBothLocationsWithItsPacing)
{
    Connect();
    panel.SelectLocation(1);
    // ResetToDefault returns 1 after rewriting both locations. Each gets a 0x06 frame, two on
    // frames, its blue colour and a full effect frame whose first byte is the location. Selection
    // returns to location 0, and blue is stored for both.
    EXPECT_EQ(panel.ResetToDefault(), 1);
    const Bytes effect{0x00, 0x3F, 0x00, 0xBB, 0x80, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00};
    Bytes effect1 = effect;
    effect1[0] = 0x01;
    EXPECT_EQ(Sets(), (Sent{{0x06, {0x42, 0x00, 0x00, 0x04}},
                           {0x03, {0x81, 0x00, 0x00}},
                           {0x03, {0x81, 0x00, 0x00}},
                           {0x04, {0x80, 0x00, 0x00, 0xFF, 0x00, 0x00}},
                           {0x08, effect},
                           {0x06, {0x42, 0x01, 0xFF, 0x03}},
                           {0x03, {0x81, 0x00, 0x01}},
                           {0x03, {0x81, 0x00, 0x01}},
                           {0x04, {0x80, 0x00, 0x00, 0xFF, 0x00, 0x01}},
                           {0x08, effect1}}));
    EXPECT_EQ(pauses.Recorded(), (std::vector<uint32_t>{100, 100, 200, 200, 100, 100, 200, 200}));
    for (uint8_t location : {0, 1}) {
        EXPECT_EQ(Stored(location, L"maxR"), L"0");
        EXPECT_EQ(Stored(location, L"maxB"), L"255");
    }
    EXPECT_EQ(panel.SelectedLocation(), 0);
    EXPECT_EQ(plate.state.shownPicture, 4);
}

TEST_F(LightingPanelTest, DefaultWithoutControllerChangesNothing)
{
    // Without a connection ResetToDefault returns 0 and touches neither the controller, the
    // settings nor the trace.
    EXPECT_EQ(panel.ResetToDefault(), 0);
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    EXPECT_EQ(settings.WriteCount(), 0u);
    EXPECT_TRUE(trace.Lines().empty());
}

TEST_F(LightingPanelTest, ControllerAbsentShowsDeviceNotFound)
{
    // The version text is set to empty, replacing its initial value, so nothing stale is shown.
    controller.Remove();
    LinkState linkState = LinkState::kReady;
    panel.ConnectAndRead(linkState);
    EXPECT_EQ(linkState, LinkState::kNoDevice);
    EXPECT_TRUE(host.deviceNotFound);
    EXPECT_EQ(host.version, L"");
}

// A controller that reports pieces of one byte and tables of 64 KiB, and sends each
// report just before the read time-out, would hold one connection for a day.
TEST_F(LightingPanelTest, ControllerTooSlowForTheConnectionStepCountsAsNotAnswering)
{
    // One byte per report over 13107 entries of 5 bytes makes 65535 reports, each delayed by 990,
    // roughly eighteen hours in all. ConnectAndRead must give up within 15000 of clock time and
    // report kNoDevice.
    SimControllerState state = SimControllerState::Configured();
    state.maxPayload = 1;
    state.entryCount = 13107;   // 5-byte entries: 64 KiB
    state.Normalise();
    controller.SetState(state);
    controller.SetDrip(990);

    const uint64_t start = clock.NowMs();
    LinkState linkState = LinkState::kReady;
    panel.ConnectAndRead(linkState);
    EXPECT_LE(clock.NowMs() - start, 15000u);
    EXPECT_EQ(linkState, LinkState::kNoDevice);
    EXPECT_TRUE(panel.Unanswered());
    EXPECT_TRUE(host.deviceNotFound);
    EXPECT_EQ(host.version, L"");
    EXPECT_TRUE(Sets().empty());   // nothing half-read is acted on

    // The next connection has its own time.
    controller.SetState(SimControllerState::Configured());
    controller.SetDrip(0);
    // A normal controller connects afterwards and Unanswered is cleared, so the earlier time-out
    // does not carry over.
    panel.ConnectAndRead(linkState = LinkState::kReady);
    EXPECT_EQ(linkState, LinkState::kReady);
    EXPECT_FALSE(panel.Unanswered());
}

TEST_F(LightingPanelTest, ControllerLeftInItsUpgradeCodeIsRestarted)
{
    SendIntoUpgradeCode();
    ASSERT_TRUE(controller.InUpgradeCode());

    LinkState linkState = LinkState::kReady;
    panel.ConnectAndRead(linkState);
    EXPECT_FALSE(controller.InUpgradeCode());
    EXPECT_EQ(linkState, LinkState::kReady);
    EXPECT_EQ(host.version, L"V 1.0.3");
    const auto frames = controller.ReceivedFrames();
    // The restart is a 0xFF frame with payload 0x10. After it the controller runs its firmware and
    // reports its version.
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                            [](const SimReceivedFrame& f) { return f.command == 0xFF && f.payload == Bytes{0x10}; }));
}

// A download that began and never finished erased the firmware: the boot loader is
// all that runs, however often it is restarted.
class HalfWrittenController : public LightingPanelTest {
protected:
    // True if any frame received since the last Forget used this command.
    bool Received(uint8_t command) const
    {
        const auto frames = controller.ReceivedFrames();
        return std::any_of(frames.begin(), frames.end(), [command](const SimReceivedFrame& f) { return f.command == command; });
    }
};

TEST_F(HalfWrittenController, KnownToBeCutShortIsNotRestartedAndShowsThatItNeedsAnUpdate)
{
    CutAnUpdateShort();
    // Once the panel knows the update was cut short, ConnectAndRead sends no restart. It leaves
    // the link ready for the firmware command and marks the update as needed.
    panel.SetUpdateIncomplete(true);
    LinkState linkState = LinkState::kReady;
    panel.ConnectAndRead(linkState);

    EXPECT_FALSE(Received(0xFF));
    EXPECT_EQ(linkState, LinkState::kReady);   // the firmware command stays available
    EXPECT_EQ(manager.IsConnected(), 1);
    EXPECT_TRUE(host.updateNeeded);
    EXPECT_TRUE(panel.UpdateNeeded());
    EXPECT_EQ(host.version, L"");
    // Nothing of the lighting goes to a boot loader.
    for (const auto& [command, payload] : Sets()) ADD_FAILURE() << "set command " << int(command);
    // While an update is needed, ResetToDefault returns 0 and switching sends nothing.
    EXPECT_EQ(panel.ResetToDefault(), 0);
    panel.SwitchAll(false);
    panel.Apply();
    EXPECT_TRUE(Sets().empty());
}

TEST_F(HalfWrittenController, NotKnownIsRestartedOnceAndStillShownAsNeedingAnUpdate)
{
    CutAnUpdateShort();
    LinkState linkState = LinkState::kReady;
    panel.ConnectAndRead(linkState);
    // Not told of the cut, the panel restarts the controller once. The controller stays in its
    // boot loader, and the panel still shows that an update is needed.
    EXPECT_TRUE(Received(0xFF));
    EXPECT_TRUE(controller.InUpgradeCode());
    EXPECT_TRUE(host.updateNeeded);
    EXPECT_EQ(linkState, LinkState::kReady);
}

TEST_F(LightingPanelTest, FailedDeviceInformationIsNoFactoryFreshController)
{
    // Without the device information the tables are as empty as a new controller's, but
    // nothing said it was never set up: its lighting and the stored colours stay.
    StoreColor(0, L"0", L"255", L"0");
    // The device information request gets no reply, and the panel then sends only the 0x0B mode
    // lock and keeps the stored green. A factory-fresh controller, by contrast, is reset with
    // 0x06.
    controller.InjectReplyFault(SimReplyFault::kNoReply, 100, 0x00);
    LinkState linkState = LinkState::kReady;
    panel.ConnectAndRead(linkState);
    for (const auto& [sent, payload] : Sets()) EXPECT_EQ(sent, 0x0B);   // only the mode lock
    EXPECT_EQ(Stored(0, L"maxG"), L"255");
    EXPECT_EQ(Stored(0, L"maxB"), L"0");
}

class ControllerSlowOutOfItsUpgradeCode : public PanelStack {
protected:
    static SimControllerTimings SlowRestart()
    {
        SimControllerTimings timings;
        // A restart of 10000 is longer than the connection step waits, so reconnecting after it
        // fails.
        timings.restartMs = 10000;
        return timings;
    }
    ControllerSlowOutOfItsUpgradeCode() : PanelStack(SimControllerState::Configured(), SlowRestart()) {}
};

TEST_F(ControllerSlowOutOfItsUpgradeCode, ReconnectThatFailsShowsDeviceNotFound)
{
    SendIntoUpgradeCode();
    ASSERT_TRUE(controller.InUpgradeCode());

    LinkState linkState = LinkState::kReady;
    panel.ConnectAndRead(linkState);
    EXPECT_EQ(linkState, LinkState::kNoDevice);
    EXPECT_TRUE(host.deviceNotFound);
    EXPECT_EQ(host.version, L"");
}

// The window started afresh after an update that erased the firmware: its connection
// step restarts the controller, which is not back in time; when it is back (the
// window hears of its arrival and connects again) it is in its boot loader, and it is
// left there for the update, with the link ready for the firmware command.
TEST_F(ControllerSlowOutOfItsUpgradeCode, HalfWrittenIsRestartedOnceAndThenLeftForTheUpdate)
{
    CutAnUpdateShort();

    LinkState linkState = LinkState::kReady;
    panel.ConnectAndRead(linkState);
    // The restart is sent, but the controller is not back in time. This step reports kNoDevice,
    // while RestartSent records the attempt.
    EXPECT_EQ(linkState, LinkState::kNoDevice);
    EXPECT_TRUE(panel.RestartSent());

    clock.Advance(10000);   // back, in its boot loader
    ASSERT_TRUE(controller.InUpgradeCode());
    // Two later arrivals each connect to the boot loader without another restart, so the count of
    // 0xFF frames stays 1.
    for (int arrival = 0; arrival < 2; ++arrival) {
        manager.Disconnect();
        manager.RefreshNames();
        linkState = LinkState::kReady;
        panel.ConnectAndRead(linkState);
        EXPECT_EQ(linkState, LinkState::kReady);
        EXPECT_EQ(manager.IsConnected(), 1);
        EXPECT_TRUE(host.updateNeeded);
    }
    size_t restarts = 0;
    for (const SimReceivedFrame& f : controller.ReceivedFrames()) restarts += f.command == 0xFF ? 1 : 0;
    EXPECT_EQ(restarts, 1u);
}

TEST_F(LightingPanelTest, StoredColoursAreReadAsEightBitNumbers)
{
    // Stored text is read by C runtime rules and cut to 8 bits: 300 gives 44, -1 gives 255 and 256
    // gives 0.
    StoreColor(0, L"300", L"-1", L"256");
    Connect();
    EXPECT_EQ(panel.FullColors()[0], MakeColorWord({44, 255, 0}));
}

TEST(FullBrightnessColorsParse, ReadsNumbersAsTheCRuntimeDoes)
{
    const struct {
        const wchar_t* text;
        uint8_t value;
    } cases[] = {{L"300", 44}, {L"-1", 255}, {L"256", 0}, {L" 12abc", 12}, {L"abc", 0}, {L"+7", 7}, {L"", 0}};
    for (const auto& c : cases) EXPECT_EQ(FullBrightnessColors::ParseChannel(c.text), c.value) << c.text;
    // Far too many digits for any integer: still some byte, and no undefined behaviour.
    FullBrightnessColors::ParseChannel(L"99999999999999999999999999");
}

class NeverSetUpController : public PanelStack {
protected:
    NeverSetUpController() : PanelStack(SimControllerState::Factory()) {}
};

TEST_F(NeverSetUpController, ConnectRestoresDefaultsBeforeLockingTheMode)
{
    LinkState linkState = LinkState::kReady;
    panel.ConnectAndRead(linkState);
    std::vector<uint8_t> order;
    for (const auto& [command, payload] : Sets()) order.push_back(command);
    // The default restore (0x06) must come before the mode lock (0x0B). On the second connect the
    // controller is already set up, so no 0x06 is sent.
    const auto mask = std::find(order.begin(), order.end(), 0x06);
    const auto lock = std::find(order.begin(), order.end(), 0x0B);
    ASSERT_NE(mask, order.end());
    ASSERT_NE(lock, order.end());
    EXPECT_LT(mask, lock);

    Forget();
    panel.ConnectAndRead(linkState);  // set up now: no second reset
    for (const auto& [command, payload] : Sets()) EXPECT_NE(command, 0x06);
}

class ControllerWithoutRecords : public PanelStack {
protected:
    static SimControllerState NoRecords()
    {
        SimControllerState state = SimControllerState::Configured();
        // With no location records the panel has no configurations. Mode buttons and the level
        // control are disabled and the plate is off, though the location buttons stay enabled and
        // all-on is highlighted.
        state.locationCount = 0;
        state.Normalise();
        return state;
    }
    ControllerWithoutRecords() : PanelStack(NoRecords()) {}
};

TEST_F(ControllerWithoutRecords, PanelIsDisabledButCountsAsAllOn)
{
    Connect();
    EXPECT_TRUE(panel.Configurations().empty());
    for (const FakeButton& mode : modes) EXPECT_FALSE(mode.enabled);
    EXPECT_FALSE(levels[0].enabled);
    EXPECT_TRUE(locations[0].enabled);
    EXPECT_EQ(allOn.state, 1);
    EXPECT_FALSE(plate.state.on);
}

class LocationWithoutStoredColour : public PanelStack {
protected:
    static SimControllerState DimGreenOnLocation1()
    {
        SimControllerState state = SimControllerState::Configured();
        // Location 1 gets a dim green record and no stored colour.
        auto& record = state.locations[0][1].record;
        record[7] = 0;
        record[8] = 64;
        record[9] = 0;
        record[10] = 63;
        return state;
    }
    LocationWithoutStoredColour() : PanelStack(DimGreenOnLocation1()) {}
};

TEST_F(LocationWithoutStoredColour, ColourIsDerivedFromTheRecordAndWrittenBack)
{
    LinkState linkState = LinkState::kReady;
    panel.ConnectAndRead(linkState);
    // The full colour is derived from the record, green at V 64/255 = 0.250980 scaled up to 255,
    // and written to the settings. Location 0's record is already at full brightness and is taken
    // as it is.
    EXPECT_EQ(panel.FullColors()[1], MakeColorWord({0, 255, 0}));
    EXPECT_EQ(Stored(1, L"maxR"), L"0");
    EXPECT_EQ(Stored(1, L"maxG"), L"255");
    EXPECT_EQ(Stored(1, L"maxB"), L"0");
    EXPECT_EQ(panel.FullColors()[0], MakeColorWord({0, 0, 255}));  // at full brightness: taken as it is
    EXPECT_TRUE(HasLineStartingWith(trace.Lines(), L"ReadMaxRGBSettings,location:1,r:0,g:255,B:0\r\n"));
    EXPECT_TRUE(HasLineStartingWith(trace.Lines(), L"H:120.000000,S:1.000000,V:0.250980\r\n"));
}

}  // namespace
}  // namespace paneltest
