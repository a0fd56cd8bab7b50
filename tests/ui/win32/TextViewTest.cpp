/*
 * Checks how a TextView label sizes, places and draws its text inside a dialog, and how skin fonts
 * are created and scaled. The fixture opens a SkinTestDialog and subclasses its heading item as
 * the label. It sets an 11-point skin font and shows the dialog, so each test starts with a live
 * window. Every test then goes through Show, which sets the text and forces a synchronous repaint.
 * The last two tests build fonts directly, without a dialog.
 */
#include "ui/win32/TextView.h"

#include <gtest/gtest.h>

#include <vector>

#include "SkinTestDialog.h"
#include "ui/win32/SkinFont.h"

namespace {

class TextViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dialog.Open());
        ASSERT_TRUE(label.SubclassDlgItem(dialog.Handle(), IDC_MODE_HEADING));
        label.SetLabelFont(kSkinFontFamily, 11.0f, kSkinFontStyle, Gdiplus::UnitPoint, 0xFFFFFFFF);
        dialog.Show();
    }

    // Returns the label's outer window size once the new text has been laid out and painted.
    // UpdateWindow and PumpMessages make the resize and the paint happen before GetWindowRect
    // reads the size.
    SIZE Show(const std::wstring& text)
    {
        label.SetLabelText(text);
        ::InvalidateRect(label.Handle(), nullptr, TRUE);
        ::UpdateWindow(label.Handle());
        PumpMessages();
        RECT window{};
        ::GetWindowRect(label.Handle(), &window);
        return {window.right - window.left, window.bottom - window.top};
    }

    SkinTestDialog dialog;
    TextView label;
};

TEST_F(TextViewTest, MeasuredLabelFollowsItsText)
{
    const SIZE shortText = Show(L"MODE");
    const SIZE longText = Show(L"LIGHTING MODE LIGHTING MODE");
    EXPECT_GT(shortText.cx, 10);
    EXPECT_GT(shortText.cy, 8);
    // "MODE" has 4 characters and the long text has 27, so more than three times the width is
    // expected; an equal height means the long text still sits on one line.
    EXPECT_GT(longText.cx, shortText.cx * 3);
    EXPECT_EQ(longText.cy, shortText.cy);
    // With no text the label measures to zero width.
    EXPECT_EQ(Show(L"").cx, 0);
}

TEST_F(TextViewTest, FixedBoxKeepsItsSizeWhateverTheText)
{
    label.fixedWidth = 130;
    label.fixedHeight = 30;
    for (const wchar_t* text : {L"", L"LUMIVAR", L"A TEXT FAR LONGER THAN ITS BOX CAN HOLD"}) {
        const SIZE size = Show(text);
        EXPECT_EQ(size.cx, 130) << text;
        EXPECT_EQ(size.cy, 30) << text;
    }
    // Either dimension alone: that one fixed, the other measured.
    label.fixedHeight = -1;
    const SIZE widthOnly = Show(L"LUMIVAR");
    EXPECT_EQ(widthOnly.cx, 130);
    // One measured line of the 11-point font is shorter than the 30-pixel box.
    EXPECT_LT(widthOnly.cy, 30);
}

TEST_F(TextViewTest, NewTextRepaintsTheParentWhereTheOldOneWas)
{
    Show(L"A LONG HEADING TEXT");
    RECT place{};
    ::GetWindowRect(label.Handle(), &place);
    ::MapWindowPoints(nullptr, dialog.Handle(), reinterpret_cast<POINT*>(&place), 2);
    ::ValidateRect(dialog.Handle(), nullptr);

    label.SetLabelText(L"A");
    RECT update{};
    ASSERT_TRUE(::GetUpdateRect(dialog.Handle(), &update, FALSE));
    RECT covered{};
    ::UnionRect(&covered, &update, &place);
    // If the union equals the update rectangle, the update already covers the old, wider place of
    // the label.
    EXPECT_TRUE(::EqualRect(&covered, &update));
}

TEST_F(TextViewTest, CentredTextDrawnInTheLabelColour)
{
    label.fixedWidth = 130;
    label.fixedHeight = 30;
    Show(L"I");
    // A white bar in the middle, the background at the edges.
    int white = 0;
    // Samples columns 55 to 74 on row 15, around the centre (65, 15) of the 130 by 30 box, where a
    // centred "I" is drawn.
    for (int x = 55; x < 75; ++x) {
        const Rgb c = WindowPixel(label.Handle(), x, 15);
        white += c.red > 240 && c.green > 240 && c.blue > 240;
    }
    EXPECT_GT(white, 0);
    const Rgb edge = WindowPixel(label.Handle(), 2, 2);
    EXPECT_FALSE(edge.red > 240 && edge.green > 240 && edge.blue > 240);
}

TEST_F(TextViewTest, LongTextInAFixedBoxStaysOnOneLineAndKeepsItsStart)
{
    label.fixedWidth = 150;
    label.fixedHeight = 30;
    // What the label shows in four bands: above and below the middle line, at its
    // left and right ends.
    const RECT bands[] = {{0, 0, 150, 6}, {0, 24, 150, 30}, {0, 6, 12, 24}, {138, 6, 150, 24}};
    const auto pixels = [this](const RECT& band) {
        std::vector<COLORREF> out;
        for (int y = band.top; y < band.bottom; ++y) {
            for (int x = band.left; x < band.right; ++x) {
                const Rgb c = WindowPixel(label.Handle(), x, y);
                out.push_back(RGB(c.red, c.green, c.blue));
            }
        }
        return out;
    };
    const auto shows = [&] {
        // The dialog and the label drawn afresh, as after the window was uncovered.
        ::RedrawWindow(dialog.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpMessages();
        std::vector<std::vector<COLORREF>> out;
        for (const RECT& band : bands) out.push_back(pixels(band));
        return out;
    };
    // Empty text gives the background-only picture that each band is compared against.
    Show(L"");
    const auto empty = shows();
    Show(L"V T507-LC 1.3.0 (2026-10-02, build 4471)");   // a real controller's version text
    const auto shown = shows();
    EXPECT_EQ(shown[0], empty[0]);   // one line in the middle: nothing above...
    EXPECT_EQ(shown[1], empty[1]);   // ...or below it
    EXPECT_NE(shown[2], empty[2]);   // "V " from the left edge on: the start is kept
    EXPECT_NE(shown[3], empty[3]);   // and the line runs to the right edge
}

TEST(SkinFont, MissingFamilyFallsBackToASansSerifFont)
{
    auto font = CreateSkinFont(L"No Such Family Anywhere", 11.0f, kSkinFontStyle, Gdiplus::UnitPoint);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsAvailable());
    EXPECT_FLOAT_EQ(font->GetSize(), 11.0f);
    // The fallback font keeps the bold style that kSkinFontStyle requests.
    EXPECT_EQ(font->GetStyle(), Gdiplus::FontStyleBold);
    EXPECT_NE(CreateSkinFont(nullptr, 8.0f, kSkinFontStyle, Gdiplus::UnitPixel), nullptr);
}

TEST(SkinFont, PointsDividedByTheDisplayScaleKeepThePixelSize)
{
    auto at96 = CreateSkinFont(kSkinFontFamily, 11.0f, kSkinFontStyle, Gdiplus::UnitPoint);
    auto at144 = CreateSkinFont(kSkinFontFamily, PointsForDisplay(11.0f, 144.0f / 96.0f), kSkinFontStyle,
                                Gdiplus::UnitPoint);
    ASSERT_TRUE(at96 && at144);
    // With 11 points divided by the 1.5 scale, the font is 11 pixels or so tall at 144 DPI as at
    // 96 DPI; likewise 18 points at 1.25 gives 14.4.
    EXPECT_NEAR(at144->GetHeight(144.0f), at96->GetHeight(96.0f), 0.01);
    EXPECT_FLOAT_EQ(PointsForDisplay(18.0f, 1.25f), 14.4f);
    // A zero scale leaves the size as given, so there is no division by zero.
    EXPECT_FLOAT_EQ(PointsForDisplay(7.0f, 0.0f), 7.0f);  // no scale known: as given
}

}  // namespace
