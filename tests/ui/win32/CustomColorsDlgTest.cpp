/*
 * Drives the custom-colour dialog through real window messages and checks what it reports and
 * draws. OpenDialog creates the dialog modeless at a given level, moves it to 40,40 on screen and
 * records every colour handed to colorCallback. Each test then clicks at client points and pumps
 * messages, and compares the recorded colours, the three value texts, PickedColor, Marker and
 * pixels read back from the window. Parameterised suites run the wheel-pick table and three
 * language codes. Other tests count move loops through a thread hook, fake a 120 DPI screen,
 * change the working directory, or run the dialog modally under CustomColorsDriver.
 */
#include "ui/win32/CCustomColorsDlg.h"
#include "ui/WheelPickCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CustomColorsDriver.h"
#include "SkinTestDialog.h"

namespace {

std::wstring WindowText(HWND window)
{
    // The buffer is zero-initialised, so a window with no text, or a null handle from an unknown
    // control id, yields an empty string; text longer than 127 characters is cut off.
    wchar_t text[128] = {};
    ::GetWindowTextW(window, text, 128);
    return text;
}

// A control's top-left corner in its dialog's client coordinates.
POINT PlaceOf(HWND control)
{
    RECT place{};
    ::GetWindowRect(control, &place);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return {place.left, place.top};
}

// Turns the callback's ChannelBytes into the Rgb that WindowPixel and NearColor work with, so an
// expected colour can be compared with a pixel.
Rgb Channels(ChannelBytes c) { return {c.red, c.green, c.blue}; }

// The dialog created modeless and shown, with a callback that records every colour.
class OpenDialog {
public:
    explicit OpenDialog(double level, const std::wstring& language = L"EN", const std::wstring& skin = SkinFolder())
        : dialog(nullptr, language, skin)
    {
        // The level is assigned before Open calls Create.
        dialog.level = level;
        // The lambda captures this, so an OpenDialog must not be copied or moved while the dialog
        // can still call back. Each call appends one entry, which lets the tests check both the
        // number and the order of picks.
        dialog.colorCallback = [this](uint8_t& r, uint8_t& g, uint8_t& b) { colors.push_back({r, g, b}); };
    }

    bool Open()
    {
        // On failure no window exists, so nothing is positioned; every test ASSERTs on the result.
        if (!dialog.Create()) return false;
        ::SetWindowPos(dialog.Handle(), HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        ::UpdateWindow(dialog.Handle());
        // Pumping lets the first paint run, so WindowPixel reads the drawn wheel and preview.
        PumpMessages();
        return true;
    }

    // A press and release at a client point, as posted by the system.
    void Click(int x, int y)
    {
        CustomColorsDriver::Click(dialog.Handle(), x, y);
        // The driver's messages are only handled during this pump, so the dialog has processed the
        // click before the test looks at colors.
        PumpMessages();
    }

    HWND Item(int id) const { return ::GetDlgItem(dialog.Handle(), id); }
    // Joins the three value texts with commas; an unpicked dialog gives 255,255,255.
    std::wstring Values() const
    {
        return WindowText(Item(IDC_RED_VALUE)) + L"," + WindowText(Item(IDC_GREEN_VALUE)) + L"," +
               WindowText(Item(IDC_BLUE_VALUE));
    }

    CCustomColorsDlg dialog;
    // Every colour the dialog reported, oldest first.
    std::vector<ChannelBytes> colors;
};

class CustomColorsPicks : public ::testing::TestWithParam<WheelPickCase> {};

TEST_P(CustomColorsPicks, ClickInsideTheWheelHandsTheColourOverOnce)
{
    const WheelPickCase& c = GetParam();
    OpenDialog open(c.level);
    ASSERT_TRUE(open.Open());
    open.Click(c.x, c.y);

    // A point outside the wheel must leave all state as it was when the dialog opened, so these
    // checks match a fresh dialog.
    if (!c.inside) {
        EXPECT_TRUE(open.colors.empty());
        EXPECT_EQ(open.Values(), L"255,255,255");
        EXPECT_EQ(open.dialog.PickedColor(), 0xFFFFFFFFu);
        EXPECT_EQ(open.dialog.Marker().x, 0);
        return;
    }
    // ASSERT, so colors[0] below is never read from an empty vector.
    ASSERT_EQ(open.colors.size(), 1u);
    EXPECT_EQ(open.colors[0], c.color);
    EXPECT_EQ(open.Values(), std::to_wstring(c.color.red) + L"," + std::to_wstring(c.color.green) + L"," +
                                 std::to_wstring(c.color.blue));
    // PickedColor holds the packed form of the picked channels; MakeColorWord gives the expected
    // packing of the case's colour.
    EXPECT_EQ(open.dialog.PickedColor(), MakeColorWord(c.color));
    // The marker sits exactly on the clicked client point.
    EXPECT_EQ(open.dialog.Marker().x, c.x);
    EXPECT_EQ(open.dialog.Marker().y, c.y);
    // The preview circle shows the colour.
    EXPECT_TRUE(NearColor(WindowPixel(open.dialog.Handle(), 660, 125), Channels(c.color)));
}

// Each entry of kWheelPickCases becomes its own run with a fresh dialog at that case's level.
INSTANTIATE_TEST_SUITE_P(Points, CustomColorsPicks, ::testing::ValuesIn(kWheelPickCases));

TEST(CustomColorsDlg, ShowsTheWheelAndMarksThePick)
{
    OpenDialog open(1.0);
    ASSERT_TRUE(open.Open());
    ASSERT_TRUE(open.dialog.HasWheelPicture());
    ASSERT_TRUE(open.dialog.HasBackgroundPicture());
    HWND window = open.dialog.Handle();

    // The wheel: red at its right, cyan at its left, white in the middle of it; white preview.
    const Rgb right = WindowPixel(window, 540, 250);
    // Thresholds instead of exact values let the check tolerate small differences in the drawn
    // picture.
    EXPECT_GT(right.red, 200);
    EXPECT_LT(right.green, 60);
    const Rgb left = WindowPixel(window, 260, 250);
    EXPECT_LT(left.red, 60);
    EXPECT_GT(left.blue, 200);
    EXPECT_TRUE(NearColor(WindowPixel(window, 660, 125), {255, 255, 255}));

    // The marker is a white ring around the point; its middle keeps the wheel's colour.
    open.Click(475, 250);
    // The click lands at 475,250, so the ring is looked for 4 pixels to its right. A channel sum
    // above 660 means all three channels average over 220, which is near white.
    const Rgb ring = WindowPixel(window, 479, 250);
    EXPECT_GT(ring.red + ring.green + ring.blue, 3 * 220);
    const Rgb inside = WindowPixel(window, 475, 250);
    // The clicked pixel itself must not be white: green below 200 there shows the wheel through
    // the middle of the ring.
    EXPECT_LT(inside.green, 200);

    // A second pick moves the marker; the old place shows the wheel again.
    open.Click(320, 250);
    // After the marker moves to 320,250, the same pixel must have lost the ring's whiteness, which
    // shows the old ring was erased.
    const Rgb old = WindowPixel(window, 479, 250);
    EXPECT_LT(old.green, 200);
    // Two clicks give two callbacks; redrawing the marker reports no extra colour.
    ASSERT_EQ(open.colors.size(), 2u);
}

// Counts the window-move loops started for one window of this thread.
class MoveLoopCounter {
public:
    explicit MoveLoopCounter(HWND window)
    {
        // The hook procedure gets no object pointer, so window_ and count_ are static and only one
        // counter can be active at a time. The hook covers the calling thread only, so the dialog
        // must belong to that thread.
        window_ = window;
        count_ = 0;
        hook_ = ::SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, ::GetCurrentThreadId());
    }
    // Unhooking in the destructor stops the static procedure from counting after the test is over.
    ~MoveLoopCounter() { ::UnhookWindowsHookEx(hook_); }
    int Count() const { return count_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && call->hwnd == window_ && call->message == WM_SYSCOMMAND &&
            (call->wParam & 0xFFF0) == SC_MOVE) {
            ++count_;
        }
        // Every call is passed on, so other hooks on the thread still see it.
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND window_ = nullptr;
    static inline int count_ = 0;
    HHOOK hook_ = nullptr;
};

TEST(CustomColorsDlg, DraggingOnTheWheelPicksOnAndOnlyTheBackgroundMovesTheWindow)
{
    OpenDialog open(0.5);
    ASSERT_TRUE(open.Open());
    HWND window = open.dialog.Handle();
    MoveLoopCounter moves(window);

    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(550, 250));
    ::PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(475, 250));
    ::PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(600, 250));   // off the wheel: no pick
    ::PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(250, 250));
    ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(250, 250));
    ::PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(400, 100));            // released: no pick
    // One pump handles all six posted messages in the order they were posted.
    PumpMessages();
    // A press on the wheel followed by drags off it must not start a window move.
    EXPECT_EQ(moves.Count(), 0);
    // Three colours are reported: the press at 550,250 and the drags to 475,250 and 250,250. The
    // drag to 600,250 is off the wheel, and the move after the release carries no MK_LBUTTON, so
    // neither of them reports.
    EXPECT_EQ(open.colors, (std::vector<ChannelBytes>{{127, 0, 0}, {127, 63, 63}, {0, 127, 127}}));
    // The value texts follow the last pick.
    EXPECT_EQ(open.Values(), L"0,127,127");

    open.Click(100, 450);   // the background below the wheel
    // A click on the background starts exactly one move loop and adds no colour.
    EXPECT_EQ(moves.Count(), 1);
    EXPECT_EQ(open.colors.size(), 3u);
}

// The language code to open with, and the title and the three label texts expected for it.
struct LanguageCase {
    const wchar_t* code;
    const wchar_t* title;
    const wchar_t* red;
    const wchar_t* green;
    const wchar_t* blue;
};

class CustomColorsLanguages : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(CustomColorsLanguages, LaysOutTheControlsWithTheLanguagesTexts)
{
    const LanguageCase& c = GetParam();
    OpenDialog open(0.5, c.code);
    ASSERT_TRUE(open.Open());
    RECT client{};
    ::GetClientRect(open.dialog.Handle(), &client);
    // The client area is 800 by 500 at a display scale of 1.0, so the positions in the table below
    // are exact pixels.
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 500);
    EXPECT_FLOAT_EQ(open.dialog.DisplayScale(), 1.0f);

    EXPECT_EQ(WindowText(open.Item(IDC_DIALOG_TITLE)), c.title);
    EXPECT_EQ(WindowText(open.Item(IDC_RED_LABEL)), c.red);
    EXPECT_EQ(WindowText(open.Item(IDC_GREEN_LABEL)), c.green);
    EXPECT_EQ(WindowText(open.Item(IDC_BLUE_LABEL)), c.blue);
    EXPECT_EQ(open.Values(), L"255,255,255");

    // Each control's top-left corner in client coordinates and whether it is shown; the level
    // controls and the increase and decrease buttons are placed but hidden.
    const struct {
        int id;
        int x;
        int y;
        bool shown;
    } places[] = {
        {IDC_DIALOG_TITLE, 240, 27, true}, {IDC_RED_LABEL, 591, 170, true},  {IDC_GREEN_LABEL, 591, 220, true},
        {IDC_BLUE_LABEL, 591, 270, true},  {IDC_RED_VALUE, 650, 170, true},  {IDC_GREEN_VALUE, 650, 220, true},
        {IDC_BLUE_VALUE, 650, 270, true},  {IDC_LEVEL_LABEL, 591, 320, false}, {IDC_LEVEL_VALUE, 650, 320, false},
        {IDC_RETURN, 591, 330, true},      {IDC_INCREASE, 570, 320, false}, {IDC_DECREASE, 725, 320, false},
    };
    for (const auto& place : places) {
        const POINT at = PlaceOf(open.Item(place.id));
        EXPECT_EQ(at.x, place.x) << place.id;
        EXPECT_EQ(at.y, place.y) << place.id;
        // IsWindowVisible returns a BOOL, so comparing it with FALSE turns any nonzero value into
        // true.
        EXPECT_EQ(::IsWindowVisible(open.Item(place.id)) != FALSE, place.shown) << place.id;
    }
    EXPECT_FALSE(::IsWindowVisible(open.Item(IDC_COLORS_APPLY)));
    // The value texts are centred in boxes of 100 x 30.
    RECT value{};
    ::GetClientRect(open.Item(IDC_RED_VALUE), &value);
    EXPECT_EQ(value.right, 100);
    EXPECT_EQ(value.bottom, 30);
    EXPECT_TRUE(open.dialog.ReturnButton().IsComposed());
}

// DE has no texts of its own and expects the English ones.
INSTANTIATE_TEST_SUITE_P(Codes, CustomColorsLanguages,
                         ::testing::Values(LanguageCase{L"EN", L"CUSTOM COLORS", L"R", L"G", L"B"},
                                           LanguageCase{L"ZH", L"\u81EA\u5B9A\u4E49\u989C\u8272", L"\u7EA2",
                                                        L"\u7EFF", L"\u84DD"},
                                           LanguageCase{L"DE", L"CUSTOM COLORS", L"R", L"G", L"B"}));

// Fonts in points are divided by the display scale, measured as the screen's DPI / 96.
class HighDpiDialog : public CCustomColorsDlg {
public:
    HighDpiDialog() : CCustomColorsDlg(nullptr, L"EN", SkinFolder()) {}

protected:
    // A fixed 120 DPI replaces the screen's, so the expected scale is 120 / 96 = 1.25.
    int ScreenDpi() const override { return 120; }
};

TEST(CustomColorsDlg, DisplayScaleComesFromTheScreensDpi)
{
    HighDpiDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_FLOAT_EQ(dialog.DisplayScale(), 1.25f);
}

// Started from another folder, the program still finds the RETURN button's pictures.
TEST(CustomColorsDlg, ButtonPicturesDoNotDependOnTheWorkingDirectory)
{
    // Saved so the working directory can be restored before any ASSERT can end the test.
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    TemporaryFolder elsewhere;
    ASSERT_TRUE(::SetCurrentDirectoryW(elsewhere.Path().c_str()));
    OpenDialog open(0.5);
    const bool opened = open.Open();
    ::SetCurrentDirectoryW(previous);
    // The result is kept and the directory restored before asserting, so a failed Open does not
    // leave later tests running in the temporary folder.
    ASSERT_TRUE(opened);
    EXPECT_TRUE(open.dialog.ReturnButton().IsComposed());
    EXPECT_TRUE(open.dialog.HasWheelPicture());
}

TEST(CustomColorsDlg, ReturnAndApplyEndTheModalRun)
{
    std::vector<ChannelBytes> colors;
    {
        CCustomColorsDlg dialog(nullptr, L"EN", SkinFolder());
        dialog.colorCallback = [&](uint8_t& r, uint8_t& g, uint8_t& b) { colors.push_back({r, g, b}); };
        // The driver is given the single point 550,250 for the modal run; the test then expects
        // exactly one close that was not forced, and IDCANCEL as the result.
        CustomColorsDriver driver({{550, 250}});
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(driver.Closed(), 1);
        EXPECT_FALSE(driver.Forced());
    }
    // The callback wrote into a vector owned by the test, so the pick is still there after the
    // dialog was destroyed at the end of the block.
    ASSERT_EQ(colors.size(), 1u);  // the pick stays with the caller
    EXPECT_EQ(colors[0], (ChannelBytes{127, 0, 0}));

    CCustomColorsDlg dialog(nullptr, L"EN", SkinFolder());
    // No click points, with IDC_COLORS_APPLY passed, and the modal run must end with IDOK.
    CustomColorsDriver driver({}, IDC_COLORS_APPLY);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

}  // namespace
