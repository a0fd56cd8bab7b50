#include "support/win32/GdiPlusTestEnvironment.h"
#include "support/win32/WindowTestSupport.h"

#include "demo/KaduLights.h"
#include "demo/WatchedHidServices.h"
#include "demo/win32/KaduWindowSwitch.h"
#include "resource.h"
#include "sim/MemorySettingsStore.h"
#include "sim/RecordingPauses.h"
#include "sim/SimControllerHarness.h"
#include "sim/SimGpu.h"
#include "sim/SimHidBus.h"
#include "sim/SimLightingController.h"
#include "sim/SimSensorPorts.h"
#include "sim/SimTraceSink.h"
#include "win32/T507CtrlDlg.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr size_t kLogo = 10;
constexpr Rgb kBlue{0, 0, 255};
// Rendering of a lit core may differ from the record's colour by a unit or two.
constexpr int kTolerance = 2;

Rgb Of(COLORREF color)
{
    return {GetRValue(color), GetGValue(color), GetBValue(color)};
}

// A light of colour `light` where the diffuser's unlit colour is `unlit`.
Rgb Shown(ChannelBytes light, COLORREF unlit)
{
    const ChannelBytes c = OnDiffuser(light, {GetRValue(unlit), GetGValue(unlit), GetBValue(unlit)});
    return {c.red, c.green, c.blue};
}

// The demo's main window with the simulated Kadu's window beside it, wired as the demo
// wires them, driven by real clicks; the lights are read off the screen.
class KaduWindow : public ::testing::Test {
protected:
    KaduWindow() : controller(clock, SimControllerState::Configured())
    {
        bus.Attach(controller);
        app.executableDirectory = ProgramFolder();
    }

    ~KaduWindow() override
    {
        if (window && window->Handle() != nullptr) ::DestroyWindow(window->Handle());
        PumpMessages();
    }

    void Open()
    {
        app.screenWidth = 1920;
        app.screenHeight = 1080;
        window = std::make_unique<CT507CtrlDlg>(app, hardware, settings);
        ASSERT_TRUE(window->Create());
        ::ShowWindow(window->Handle(), SW_SHOW);
        Settle();
        ASSERT_NE(Kadu(), nullptr);
    }

    static void Settle() { PumpMessagesFor(150); }

    HWND Kadu() { return lights.Lights().Handle(); }

    void Click(int id, int x = 4, int y = 4)
    {
        HWND control = ::GetDlgItem(window->Handle(), id);
        ::SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ::SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        Settle();
    }

    Rgb Element(size_t element)
    {
        const std::optional<POINT> at = lights.Lights().ElementSample(element);
        EXPECT_TRUE(at.has_value()) << element;
        return at ? ScreenPixel(Kadu(), *at) : Rgb{-1, -1, -1};
    }

    ::testing::AssertionResult StripIs(const Rgb& expected)
    {
        for (size_t element = 0; element < 10; ++element) {
            if (auto r = NearColor(Element(element), expected, kTolerance); !r) return r << " at element " << element;
        }
        return ::testing::AssertionSuccess();
    }

    // Moves the simulated clock to `t` and lets the window show that moment.
    void ShowAt(uint64_t t)
    {
        clock.Advance(t - clock.NowMs());
        ::RedrawWindow(Kadu(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        PumpMessagesFor(40);
    }

    // Whether the window has its frame timer (asking takes it away).
    bool TakeFrameTimer() { return ::KillTimer(Kadu(), CKaduWindow::kFrameTimer) != FALSE; }

    UINT MenuState() { return ::GetMenuState(::GetSystemMenu(window->Handle(), FALSE), KaduWindowSwitch::kMenuCommand,
                                             MF_BYCOMMAND); }

    SimTraceSink trace;
    SimClock clock;
    SimLightingController controller;
    SimHidBus bus{clock};
    WatchedHidServices hid{bus};
    KaduWindowSwitch lights{controller, clock, hid};
    SimSensorPorts ports;
    SimGpu gpu;
    RecordingPauses pauses{&clock};
    MemorySettingsStore settings;
    Hardware hardware{hid, ports, gpu, pauses, [] { return SIZE{1920, 1080}; }, [](HWND) { return 96u; },
                      [this](HWND main) { lights.Attach(main); }, {}};
    AppState app;
    std::unique_ptr<CT507CtrlDlg> window;
};

TEST_F(KaduWindow, OpensBesideTheMainWindowLitFromTheControllersRecords)
{
    Open();
    EXPECT_TRUE(::IsWindowVisible(Kadu()));
    wchar_t title[64] = {};
    ::GetWindowTextW(Kadu(), title, 64);
    EXPECT_STREQ(title, L"Kadu (simulated)");
    RECT main{}, kadu{}, overlap{};
    ::GetWindowRect(window->Handle(), &main);
    ::GetWindowRect(Kadu(), &kadu);
    EXPECT_FALSE(::IntersectRect(&overlap, &main, &kadu));
    EXPECT_EQ(kadu.left, main.right + KaduWindowSwitch::kGap);
    EXPECT_EQ(MenuState() & MF_CHECKED, static_cast<UINT>(MF_CHECKED));

    EXPECT_TRUE(NearColor(Element(kLogo), kBlue, kTolerance));
    EXPECT_TRUE(StripIs(kBlue));
}

TEST_F(KaduWindow, EachLocationShowsWhatIsClickedInTheMainWindow)
{
    Open();
    Click(IDC_COLOR_PLATE, 209, 209);  // green for the logo
    EXPECT_TRUE(NearColor(Element(kLogo), {0, 255, 0}, kTolerance));
    EXPECT_TRUE(StripIs(kBlue));

    Click(IDC_LOCATION1_SELECT);
    Click(IDC_LOCATION1_LEVEL, 18 * 2 + 5, 10);  // level 3: blue at 95 / 255
    EXPECT_TRUE(StripIs(Shown({0, 0, 95}, CKaduWindow::kUnlitStrip)));
    EXPECT_TRUE(NearColor(Element(kLogo), {0, 255, 0}, kTolerance));
}

TEST_F(KaduWindow, TheElementsOfEachLocationFollowItsMask)
{
    Open();
    Click(IDC_COLOR_PLATE, 209, 209);  // the logo green, the strip still blue
    // Location 0 also takes strip elements 0 and 1; element 9 belongs to nobody.
    SimControllerState state = controller.State();
    state.locations[0][0].mask = {0x03, 0x04};
    state.locations[0][1].mask = {0xFC, 0x01};
    controller.SetState(state);
    lights.Lights().Refresh();
    Settle();
    for (size_t element : {size_t{0}, size_t{1}, kLogo}) {
        EXPECT_TRUE(NearColor(Element(element), {0, 255, 0}, kTolerance)) << element;
    }
    for (size_t element = 2; element < 9; ++element) EXPECT_TRUE(NearColor(Element(element), kBlue, kTolerance));
    EXPECT_TRUE(NearColor(Element(9), Of(CKaduWindow::kUnlitStrip), kTolerance));
}

TEST_F(KaduWindow, ABreathingLocationChangesItsBrightnessOverTime)
{
    Open();
    Click(IDC_MODE_1);  // the logo breathes, level 8
    ASSERT_EQ(controller.Location(0).Mode(), 1);
    const auto period = static_cast<uint64_t>(EffectPeriodMs(controller.Location(0)));
    ASSERT_EQ(period, 2560u);

    const uint64_t start = (clock.NowMs() / period + 1) * period;
    ShowAt(start);
    EXPECT_TRUE(NearColor(Element(kLogo), Of(CKaduWindow::kUnlitLogo), kTolerance));  // out
    ShowAt(start + period / 4);
    EXPECT_TRUE(NearColor(Element(kLogo), Shown({0, 0, 128}, CKaduWindow::kUnlitLogo), kTolerance));  // half way
    ShowAt(start + period / 2);
    EXPECT_TRUE(NearColor(Element(kLogo), kBlue, kTolerance));                        // in
    EXPECT_TRUE(StripIs(kBlue));                                                       // the strip holds
    EXPECT_TRUE(TakeFrameTimer());
}

TEST_F(KaduWindow, NoTimerWhileEverythingHolds)
{
    Open();
    EXPECT_FALSE(TakeFrameTimer());  // static blue
    Click(IDC_MODE_6);               // the logo's rainbow
    EXPECT_TRUE(TakeFrameTimer());
    Click(IDC_MODE_0);               // static again: the timer goes at once
    EXPECT_FALSE(TakeFrameTimer());
    PumpMessagesFor(100);
    EXPECT_FALSE(TakeFrameTimer());
}

TEST_F(KaduWindow, AllOffGoesDarkAndStops)
{
    Open();
    Click(IDC_MODE_1);
    Click(IDC_ALL_OFF);
    EXPECT_TRUE(NearColor(Element(kLogo), Of(CKaduWindow::kUnlitLogo), kTolerance));
    EXPECT_TRUE(StripIs(Of(CKaduWindow::kUnlitStrip)));
    EXPECT_FALSE(TakeFrameTimer());

    Click(IDC_ALL_ON);
    EXPECT_TRUE(StripIs(kBlue));
    EXPECT_TRUE(TakeFrameTimer());  // the logo breathes again
}

TEST_F(KaduWindow, TheSystemMenuItemClosesAndReopensIt)
{
    Open();
    Click(IDC_MODE_1);
    ::SendMessageW(window->Handle(), WM_SYSCOMMAND, KaduWindowSwitch::kMenuCommand, 0);
    Settle();
    EXPECT_FALSE(::IsWindowVisible(Kadu()));
    EXPECT_EQ(MenuState() & MF_CHECKED, 0u);
    EXPECT_FALSE(TakeFrameTimer());  // nobody sees it breathe

    ::SendMessageW(window->Handle(), WM_SYSCOMMAND, KaduWindowSwitch::kMenuCommand, 0);
    Settle();
    EXPECT_TRUE(::IsWindowVisible(Kadu()));
    EXPECT_EQ(MenuState() & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_TRUE(TakeFrameTimer());

    ::ShowWindow(window->Handle(), SW_HIDE);  // the main window goes to the tray
    Settle();
    EXPECT_FALSE(::IsWindowVisible(Kadu()));
    ::ShowWindow(window->Handle(), SW_SHOW);  // and comes back
    Settle();
    EXPECT_TRUE(::IsWindowVisible(Kadu()));

    ::SendMessageW(Kadu(), WM_CLOSE, 0, 0);  // its own close button
    Settle();
    EXPECT_FALSE(::IsWindowVisible(Kadu()));
    EXPECT_EQ(MenuState() & MF_CHECKED, 0u);
    EXPECT_TRUE(::IsWindowVisible(window->Handle()));
    ::ShowWindow(window->Handle(), SW_HIDE);
    ::ShowWindow(window->Handle(), SW_SHOW);
    Settle();
    EXPECT_FALSE(::IsWindowVisible(Kadu()));  // closed stays closed
}

TEST_F(KaduWindow, DarkWhileTheControllerRestartsAndRunsItsUpgradeCode)
{
    Open();
    simtest::Set(controller, 0x02, {0x00, 0x10});  // restart into the upgrade code
    lights.Lights().Refresh();
    Settle();
    EXPECT_FALSE(lights.Lights().Lights().present);
    EXPECT_TRUE(NearColor(Element(kLogo), Of(CKaduWindow::kUnlitLogo), kTolerance));
    EXPECT_TRUE(StripIs(Of(CKaduWindow::kUnlitStrip)));

    clock.Advance(2500);
    Settle();  // the window looks again by itself while the controller is away
    EXPECT_TRUE(lights.Lights().Lights().inUpgradeCode);
    EXPECT_TRUE(StripIs(Of(CKaduWindow::kUnlitStrip)));

    simtest::Set(controller, 0xFF, {0x10});  // back to the normal firmware
    lights.Lights().Refresh();                // as after the program's write
    EXPECT_FALSE(lights.Lights().Lights().present);
    clock.Advance(500);
    PumpMessagesFor(400);
    EXPECT_TRUE(lights.Lights().Lights().Running());
    EXPECT_TRUE(StripIs(kBlue));
}

}  // namespace
