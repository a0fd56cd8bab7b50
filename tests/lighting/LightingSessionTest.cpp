#include "PanelFixture.h"

#include "lighting/SleepLighting.h"

namespace paneltest {
namespace {

using Sent = std::vector<std::pair<uint8_t, Bytes>>;

// The logo static blue at level 3, with no stored colour.
SimControllerState LogoAtLevelThree()
{
    SimControllerState state = SimControllerState::Configured();
    state.locations[0][0].record = {0x00, 0x00, 0xBB, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0x5F, 0x5F};
    return state;
}

// The session on its own, as the command line drives it: no controls to read a level from.
class ScreenFreeSession : public PanelStack {
protected:
    ScreenFreeSession() : PanelStack(LogoAtLevelThree()) {}

    void ConnectSession()
    {
        ASSERT_EQ(lights.ReadController(true), LightingSession::Reading::kRunning);
        lights.FinishConnection();
        Forget();
    }

    LightingSession lights{manager, settings, pauses};
};

TEST_F(ScreenFreeSession, WorksAtTheLevelOfTheRecordsUntilAnotherIsPicked)
{
    ConnectSession();
    EXPECT_EQ(lights.Selected(), 0);
    EXPECT_EQ(lights.Level(0), 3);
    EXPECT_EQ(lights.Level(1), 8);

    EXPECT_TRUE(lights.PickMode(1));   // BREATHE: timing word 2 of level 3
    EXPECT_TRUE(lights.PickFullColor({255, 0, 0}));
    EXPECT_TRUE(lights.Apply());
    EXPECT_EQ(Sets(), (Sent{{0x08, {0x00, 0x03, 0x01, 0xBB, 0x80, 0x00, 0x78}},
                           {0x04, {0x80, 0x5F, 0x00, 0x00, 0x00, 0x00}}}));
    EXPECT_EQ(Stored(0, L"maxR"), L"255");
    EXPECT_EQ(Stored(0, L"maxB"), L"0");

    Forget();
    EXPECT_TRUE(lights.PickLevel(8));
    EXPECT_TRUE(lights.Apply());
    EXPECT_EQ(Sets(), (Sent{{0x08, {0x00, 0x08, 0xFF}},
                           {0x04, {0x80, 0xFF, 0x00, 0x00, 0x00, 0x00}},
                           {0x08, {0x00, 0x03, 0x01, 0xBB, 0x80, 0x00, 0x14}}}));
    EXPECT_EQ(pauses.Recorded(), std::vector<uint32_t>{200});
    EXPECT_EQ(lights.Level(0), 8);
}

TEST_F(ScreenFreeSession, NothingToEditWhileALightIsOff)
{
    ConnectSession();
    ASSERT_TRUE(lights.SwitchAll(false));
    EXPECT_FALSE(lights.PickMode(2));   // no location selected any more
    EXPECT_FALSE(lights.PickLevel(2));
    EXPECT_TRUE(lights.Apply());
    EXPECT_FALSE(lights.Editable());
    EXPECT_EQ(lights.Level(0), 0);
    for (const auto& [command, payload] : Sets()) EXPECT_EQ(command, 0x03);

    // One location lit again: still nothing to edit, and no stored colour goes out.
    lights.Select(0);
    ASSERT_TRUE(lights.SwitchSelected(true));
    EXPECT_TRUE(lights.Apply());
    EXPECT_FALSE(lights.Editable());
    Forget();
    EXPECT_TRUE(lights.ApplyStoredColors());
    EXPECT_TRUE(Sets().empty());
}

// The window's panel is the session's view: what others do through the session (the
// lights that sleep with the PC) shows on its controls.
class SessionShownByThePanel : public PanelStack {
protected:
    SleepLighting sleep{panel.Session(), manager, pauses};
};

TEST_F(SessionShownByThePanel, SleepAndWakeShowOnTheControls)
{
    Connect();
    ASSERT_TRUE(sleep.LightsOut());
    EXPECT_EQ(allOff.state, 1);
    EXPECT_EQ(allOn.state, 0);
    EXPECT_FALSE(modes[0].enabled);
    EXPECT_EQ(levels[0].level, 0);
    EXPECT_EQ(plate.state.shownPicture, kPictureOff);

    ASSERT_TRUE(sleep.Restore());
    EXPECT_EQ(allOn.state, 1);
    EXPECT_EQ(locations[0].state, 1);
    EXPECT_TRUE(modes[0].enabled);
    EXPECT_EQ(modes[0].state, 1);
    EXPECT_EQ(levels[0].level, 8);
    EXPECT_TRUE(plate.state.on);
    EXPECT_EQ(plate.state.shownPicture, 4);   // blue
}

}  // namespace
}  // namespace paneltest
