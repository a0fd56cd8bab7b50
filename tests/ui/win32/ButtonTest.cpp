/*
 * Tests the skinned Button against pictures it writes itself. SetUp creates five PNG state files
 * in a temporary folder, opens the skin test dialog and subclasses its IDC_DEFAULT control. Each
 * test then loads files, paints, and compares the button's surface bitmaps, background snapshot
 * and window pixels with colours computed from the same pixel functions. Mouse input is posted or
 * sent to the button's window and pumped, so the button's own handlers run, and the dialog counts
 * the clicks that reach it.
 */
#include "ui/win32/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SkinTestDialog.h"
#include "support/win32/GdiPlusTestEnvironment.h"
#include "ui/win32/ButtonImages.h"

namespace {

// Size of every MODE picture written in SetUp; once images are loaded, the button's window takes
// this size.
constexpr int kWidth = 24;
constexpr int kHeight = 12;
// Dialog client position given to the load helpers, and the offset at which the snapshot test
// reads the dialog background bitmap.
constexpr int kX = 590;
constexpr int kY = 340;

// Opaque except the first column, which is fully transparent.
uint32_t NormalPixel(int x, int y)
{
    // The transparent column 0 lets composed surfaces show the snapshot there. The channels stay
    // within a byte: red x*10 reaches 230 at x = 23, and green y*20 reaches 220 at y = 11. For
    // example, (3, 3) gives 0xFF1E3C40.
    const uint32_t alpha = x == 0 ? 0x00 : 0xFF;
    return alpha << 24 | static_cast<uint32_t>(x * 10) << 16 | static_cast<uint32_t>(y * 20) << 8 | 0x40;
}

// Alpha is dropped, so an opaque picture pixel compares directly with a surface pixel.
Rgb Channels(uint32_t argb) { return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)}; }

Rgb Brightened(const Rgb& c)
{
    // Expected hover brightening is 5% more of the channel plus 5% of 255, rounded and capped at
    // 255. For example, 192 gives 201.6 + 12.75 = 214.35, so 214; 255 would reach 280.5 and is
    // capped.
    const auto up = [](int v) { return std::min(255, static_cast<int>(std::lround(1.05 * v + 0.05 * 255))); };
    return {up(c.red), up(c.green), up(c.blue)};
}

Rgb Grey(const Rgb& c)
{
    // Expected disabled greying by luminance weights. For example, NormalPixel(3, 3) = (30, 60,
    // 64) gives 9 + 35.4 + 7.04 = 51.44, so 51 in each channel.
    const int grey = static_cast<int>(std::lround(0.3 * c.red + 0.59 * c.green + 0.11 * c.blue));
    return {grey, grey, grey};
}

// Members are destroyed in reverse order, so the button goes first, then the dialog, and the
// folder with the PNG files goes last.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WritePng(Png(L"MODE"), kWidth, kHeight, NormalPixel));
        ASSERT_TRUE(WritePng(Png(L"MODE_HOVER"), kWidth, kHeight, [](int, int) { return 0xFF102030u; }));
        // Blue equals the column, so a one-pixel shift of the selected picture shows up as a blue
        // value one lower.
        ASSERT_TRUE(WritePng(Png(L"MODE_SELECTED"), kWidth, kHeight, [](int x, int) { return 0xFF00C000u + x; }));
        ASSERT_TRUE(WritePng(Png(L"MODE_SELECTED_HOVER"), kWidth, kHeight, [](int, int) { return 0xFFFFFFFFu; }));
        // Flat grey, so the file's surface can be told apart from what Grey would derive from the
        // normal picture.
        ASSERT_TRUE(WritePng(Png(L"MODE_DISABLE"), kWidth, kHeight, [](int, int) { return 0xFF808080u; }));
        // A failed assertion here ends SetUp, and googletest then skips the test body.
        ASSERT_TRUE(dialog.Open());
        ASSERT_TRUE(button.SubclassDlgItem(dialog.Handle(), IDC_DEFAULT));
    }

    std::wstring Png(const std::wstring& name) const { return folder.Path() + name + L".png"; }

    // Paints the button now (composing first when needed); the first time shows the
    // dialog, whose background is then under the button.
    void Paint()
    {
        if (!::IsWindowVisible(dialog.Handle())) {
            dialog.Show();
            return;
        }
        ::InvalidateRect(button.Handle(), nullptr, TRUE);
        ::UpdateWindow(button.Handle());
        // Lets messages posted during the synchronous repaint run before the test reads pixels.
        PumpMessages();
    }

    Rgb Surface(Button::Surface surface, int x, int y) const
    {
        HBITMAP bitmap = button.SurfaceBitmap(surface);
        // Without a bitmap, the colour {-1, -1, -1} fails NearColor against any real pixel, so no
        // pixel is read from a null bitmap.
        return bitmap != nullptr ? BitmapPixel(bitmap, x, y) : Rgb{-1, -1, -1};
    }

    // The snapshot holds what lay under the button when it composed, which is what shows through
    // transparent pixels.
    Rgb Snapshot(int x, int y) const { return BitmapPixel(button.Snapshot(), x, y); }

    // Posts a mouse message in client coordinates and lets it be dispatched.
    void Mouse(UINT message, int x, int y)
    {
        ::PostMessageW(button.Handle(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
        // A posted message waits in the queue until pumped. The flags mark the left button as held
        // for every message except its release.
        PumpMessages();
    }

    TemporaryFolder folder;
    SkinTestDialog dialog;
    // Subclassed onto the dialog's IDC_DEFAULT control in SetUp, so it has a window only after
    // that.
    Button button;
};

TEST_F(ButtonTest, SnapshotIsTheDialogBackgroundUnderTheButton)
{
    LoadButtonImages(button, folder.Path(), L"MODE", kX, kY, false);
    Paint();
    ASSERT_TRUE(button.IsComposed());
    EXPECT_EQ(BitmapSize(button.Snapshot()).cx, kWidth);

    // The expected colours come from the dialog's background resource in the test program, read at
    // the button's offset kX + x, kY + y.
    UniqueBitmap background(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr),
        MAKEINTRESOURCEW(IDB_MAIN_BACKGROUND), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    // Corners and middle of the button, each compared with tolerance 0, since the snapshot is a
    // copy and not a blend.
    for (int y : {0, kHeight / 2, kHeight - 1}) {
        for (int x : {0, kWidth / 2, kWidth - 1})
            EXPECT_TRUE(NearColor(Snapshot(x, y), BitmapPixel(background.Get(), kX + x, kY + y), 0)) << x << "," << y;
    }
}

TEST_F(ButtonTest, SurfacesWithoutHoverOrDisabledFiles)
{
    // An empty hover name makes the button derive its hover surface from the normal picture,
    // unlike a named but missing file.
    button.SetImages(Png(L"MODE"), L"");
    Paint();
    ASSERT_TRUE(button.IsComposed());
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb under = Snapshot(x, y);
            // Column 0 is transparent in NormalPixel, so every surface shows the snapshot there.
            const Rgb normal = x == 0 ? under : Channels(NormalPixel(x, y));
            ASSERT_TRUE(NearColor(Surface(Button::Surface::kNormal, x, y), normal)) << x << "," << y;
            // The brightening applies to the image, not to what shows through it.
            ASSERT_TRUE(NearColor(Surface(Button::Surface::kNormalHover, x, y), x == 0 ? under : Brightened(normal)))
                << x << "," << y;
            // Greying, like brightening, touches only opaque pixels, so column 0 still shows the
            // snapshot unchanged.
            ASSERT_TRUE(NearColor(Surface(Button::Surface::kDisabled, x, y), x == 0 ? under : Grey(normal)))
                << x << "," << y;
            // Pressed: one pixel right and down; the snapshot shows in the top row and left column.
            const Rgb pressed = (x <= 1 || y == 0) ? under : Channels(NormalPixel(x - 1, y - 1));
            // Columns 0 and 1 both show the snapshot, because column 1 receives the picture's
            // transparent column 0 after the shift. For example, (2, 1) expects NormalPixel(1, 0)
            // = (10, 0, 0x40).
            ASSERT_TRUE(NearColor(Surface(Button::Surface::kNormalPressed, x, y), pressed)) << x << "," << y;
        }
    }
    // No selected image, no selected surfaces.
    EXPECT_EQ(button.SurfaceBitmap(Button::Surface::kSelected), nullptr);
    EXPECT_EQ(button.SurfaceBitmap(Button::Surface::kSelectedHover), nullptr);
    EXPECT_EQ(button.SurfaceBitmap(Button::Surface::kSelectedPressed), nullptr);
}

TEST_F(ButtonTest, SurfacesFromEveryStateFile)
{
    // Loads every state file and places the button. With the final argument true, the disabled
    // surface checked below is the grey file, not a derived grey.
    LoadToggleButtonImages(button, folder.Path(), L"MODE", kX, kY, true);
    Paint();
    ASSERT_TRUE(button.IsComposed());
    const int x = 5;
    const int y = 7;
    EXPECT_TRUE(NearColor(Surface(Button::Surface::kNormalHover, x, y), {0x10, 0x20, 0x30}, 0));
    EXPECT_TRUE(NearColor(Surface(Button::Surface::kSelected, x, y), {0, 0xC0, x}, 0));
    EXPECT_TRUE(NearColor(Surface(Button::Surface::kSelectedHover, x, y), {255, 255, 255}, 0));
    // Pressing shifts the selected picture right by one, so column 5 shows column 4's blue.
    EXPECT_TRUE(NearColor(Surface(Button::Surface::kSelectedPressed, x, y), {0, 0xC0, x - 1}, 0));
    // The shift leaves row 0 of a pressed surface uncovered, so it shows the snapshot.
    EXPECT_TRUE(NearColor(Surface(Button::Surface::kSelectedPressed, x, 0), Snapshot(x, 0), 0));
    // Exactly 0x80 comes from the MODE_DISABLE file; Grey(normal) would vary by pixel.
    EXPECT_TRUE(NearColor(Surface(Button::Surface::kDisabled, x, y), {0x80, 0x80, 0x80}, 0));

    // Moved to its place without changing the image's size.
    RECT place{};
    ::GetWindowRect(button.Handle(), &place);
    ::MapWindowPoints(nullptr, dialog.Handle(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, kX);
    EXPECT_EQ(place.top, kY);
    EXPECT_EQ(place.right - place.left, kWidth);
    EXPECT_EQ(place.bottom - place.top, kHeight);
}

TEST_F(ButtonTest, SelectedHoverFallsBackToTheBrightenedSelectedImage)
{
    button.SetImages(Png(L"MODE"), Png(L"MODE_HOVER"));
    button.SetSelectedImages(Png(L"MODE_SELECTED"), L"");
    Paint();
    // There is no selected-hover file, so brightening (0, 192, 9) gives the expected (13, 214,
    // 22), within one unit.
    EXPECT_TRUE(NearColor(Surface(Button::Surface::kSelectedHover, 9, 3), Brightened({0, 0xC0, 9})));
}

TEST_F(ButtonTest, MissingHoverFileLeavesTheButtonWithoutPicture)
{
    // Base name MODE_DISABLE finds its normal picture but no hover file, and the whole set is
    // dropped instead of a hover surface being derived.
    LoadButtonImages(button, folder.Path(), L"MODE_DISABLE", kX, kY, false);  // no MODE_DISABLE_HOVER.png
    Paint();
    EXPECT_FALSE(button.IsComposed());
    EXPECT_EQ(button.SurfaceBitmap(Button::Surface::kNormal), nullptr);

    // A missing selected-hover file leaves the button without a selected look.
    button.SetImages(Png(L"MODE"), Png(L"MODE_HOVER"));
    button.SetSelectedImages(Png(L"MODE_SELECTED"), Png(L"NO_SUCH_FILE"));
    button.SetToggleMode(true);
    // Toggle mode needs a usable selected set, and the missing selected-hover file refuses it.
    EXPECT_FALSE(button.IsToggle());
    button.SetButtonState(Button::kSelected);
    // Without toggle mode the selected state is refused, so the state stays normal.
    EXPECT_EQ(button.State(), Button::kNormal);
}

TEST_F(ButtonTest, DamagedHoverFileFoundWhenFirstHoveredBrightensTheNormalPicture)
{
    // The hover picture is decoded only when the pointer first comes: a file damaged
    // by then costs the button nothing but its own hover picture.
    const std::wstring hover = Png(L"MODE_HOVER");
    // Both files are still readable here, and the first Paint composes from the normal picture.
    button.SetImages(Png(L"MODE"), hover);
    Paint();
    {
        // Replaces the hover file after that paint with bytes that open like a PNG signature but
        // are not a whole PNG.
        std::FILE* file = _wfopen(hover.c_str(), L"wb");
        ASSERT_NE(file, nullptr);
        std::fputs("\x89PNG not really", file);
        std::fclose(file);
    }
    ::PostMessageW(button.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    // Dispatches the posted move, so the button hovers and turns to the damaged file.
    PumpMessages();
    Paint();
    EXPECT_TRUE(button.IsHovered());
    // The hover surface falls back to the brightened normal picture, and the normal surface is
    // unaffected.
    EXPECT_TRUE(NearColor(Surface(Button::Surface::kNormalHover, 3, 3), Brightened(Channels(NormalPixel(3, 3)))));
    EXPECT_TRUE(NearColor(Surface(Button::Surface::kNormal, 3, 3), Channels(NormalPixel(3, 3))));
}

TEST_F(ButtonTest, EmptyCaptionDrawsNoTextEvenWithASelectedCaption)
{
    LoadToggleButtonImages(button, folder.Path(), L"MODE", kX, kY, false);
    Paint();
    // The selected surface with no caption, used as the reference for the empty-caption check.
    const Rgb plain = Surface(Button::Surface::kSelected, kWidth / 2, kHeight / 2);

    // The first caption is empty and the selected caption is not; the selected surface must still
    // stay the plain picture.
    button.SetCaption(L"", L"SELECTED");
    Paint();
    for (int x = 1; x < kWidth; ++x)
        EXPECT_TRUE(NearColor(Surface(Button::Surface::kSelected, x, kHeight / 2), {0, 0xC0, x}, 0)) << x;
    EXPECT_TRUE(NearColor(Surface(Button::Surface::kSelected, kWidth / 2, kHeight / 2), plain, 0));

    // A caption is drawn, in the caption font's colour, over the picture.
    button.SetCaptionFont(8.0f, 0xFFFF00FF, Gdiplus::UnitPixel);
    button.SetCaption(L"III", L"");
    // Changing the caption drops the composed surfaces, so the next Paint composes them again with
    // the text.
    EXPECT_FALSE(button.IsComposed());
    Paint();
    int magenta = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = Surface(Button::Surface::kSelected, x, y);
            // The selected picture's green is 0xC0, so none of its own pixels count; any magenta
            // pixel comes from the caption.
            magenta += c.red > 0x80 && c.blue > 0x80 && c.green < 0x80;
        }
    }
    EXPECT_GT(magenta, 0);
}

TEST_F(ButtonTest, WindowShowsTheSurfaceOfItsState)
{
    LoadToggleButtonImages(button, folder.Path(), L"MODE", kX, kY, true);
    Paint();
    const int x = 6;
    const int y = 4;
    // Forces a synchronous repaint, then compares the window exactly with the bitmap of the
    // expected surface.
    const auto shows = [&](Button::Surface surface) {
        ::InvalidateRect(button.Handle(), nullptr, TRUE);
        ::UpdateWindow(button.Handle());
        return NearColor(WindowPixel(button.Handle(), x, y), Surface(surface, x, y), 0);
    };
    EXPECT_TRUE(shows(Button::Surface::kNormal));

    ::SendMessageW(button.Handle(), WM_MOUSEHOVER, 0, MAKELPARAM(x, y));
    // A sent WM_MOUSEHOVER sets hover without moving the real pointer.
    EXPECT_TRUE(button.IsHovered());
    EXPECT_TRUE(shows(Button::Surface::kNormalHover));

    button.SetButtonState(Button::kSelected);
    // Selecting while hovered picks the selected-hover surface at once.
    EXPECT_TRUE(shows(Button::Surface::kSelectedHover));

    ::SendMessageW(button.Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(button.IsHovered());
    // Leaving clears hover while the state stays selected.
    EXPECT_TRUE(shows(Button::Surface::kSelected));

    // The disabled look wins over the mouse.
    button.SetButtonState(Button::kDisabled);
    ::SendMessageW(button.Handle(), WM_MOUSEHOVER, 0, MAKELPARAM(x, y));
    // Hovering a disabled button keeps the disabled surface, and so does the press that follows.
    EXPECT_TRUE(shows(Button::Surface::kDisabled));
    Mouse(WM_LBUTTONDOWN, x, y);
    EXPECT_TRUE(shows(Button::Surface::kDisabled));
    Mouse(WM_LBUTTONUP, x, y);
}

TEST_F(ButtonTest, FirstMoveShowsHoverAndTheTrackedLeaveEndsIt)
{
    LoadButtonImages(button, folder.Path(), L"MODE", kX, kY, false);
    Paint();
    RECT box{};
    ::GetWindowRect(button.Handle(), &box);
    // Puts the real cursor inside the button, so the leave tracking requested by the first move
    // starts with the pointer inside.
    ASSERT_TRUE(::SetCursorPos((box.left + box.right) / 2, (box.top + box.bottom) / 2));

    // The hover picture comes with the first move, not after a hover time.
    ::SendMessageW(button.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(button.IsHovered());
    EXPECT_EQ(button.CurrentSurface(), Button::Surface::kNormalHover);

    // The pointer goes: the system reports the leave it was asked to track.
    ASSERT_TRUE(::SetCursorPos(box.right + 40, box.bottom + 40));
    // Polls for up to 3000 ms, pumping so the system's WM_MOUSELEAVE is dispatched. Unsigned DWORD
    // subtraction keeps the elapsed time correct across a tick wrap.
    const DWORD start = ::GetTickCount();
    while (button.IsHovered() && ::GetTickCount() - start < 3000) {
        PumpMessages();
        ::Sleep(10);
    }
    EXPECT_FALSE(button.IsHovered());
    EXPECT_EQ(button.CurrentSurface(), Button::Surface::kNormal);
}

TEST_F(ButtonTest, PressedSurfaceStaysWhileTheButtonIsHeldOutside)
{
    LoadButtonImages(button, folder.Path(), L"MODE", kX, kY, false);
    Paint();
    Mouse(WM_LBUTTONDOWN, 3, 3);
    EXPECT_TRUE(button.IsPressed());
    ::SendMessageW(button.Handle(), WM_MOUSELEAVE, 0, 0);
    // Leaving while the button is held keeps the pressed surface instead of falling back to
    // normal.
    EXPECT_EQ(button.CurrentSurface(), Button::Surface::kNormalPressed);
    Mouse(WM_LBUTTONUP, 3, 3);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(button.CurrentSurface(), Button::Surface::kNormal);
}

TEST_F(ButtonTest, ToggleAndDisabledRules)
{
    button.SetImages(Png(L"MODE"), Png(L"MODE_HOVER"));
    button.SetToggleMode(true);
    EXPECT_FALSE(button.IsToggle());  // no selected image yet
    button.SetButtonState(Button::kSelected);
    EXPECT_EQ(button.State(), Button::kNormal);

    button.SetSelectedImages(Png(L"MODE_SELECTED"), Png(L"MODE_SELECTED_HOVER"));
    // The earlier request was refused, so toggle mode is asked for again now that a selected set
    // exists.
    button.SetToggleMode(true);
    EXPECT_TRUE(button.IsToggle());
    Paint();

    Mouse(WM_LBUTTONDOWN, 3, 3);
    Mouse(WM_LBUTTONUP, 3, 3);
    // Each full click inside flips a toggle between selected and normal.
    EXPECT_EQ(button.State(), Button::kSelected);
    Mouse(WM_LBUTTONDOWN, 3, 3);
    Mouse(WM_LBUTTONUP, 3, 3);
    EXPECT_EQ(button.State(), Button::kNormal);

    button.SetButtonState(Button::kDisabled);
    EXPECT_TRUE(button.IsDisabled());
    Mouse(WM_LBUTTONDOWN, 3, 3);
    Mouse(WM_LBUTTONUP, 3, 3);
    EXPECT_EQ(button.State(), Button::kNormal);  // a toggle click leaves state 2 ...
    EXPECT_TRUE(button.IsDisabled());            // ... but not the disabled flag
    // Three clicks reach the dialog: the two toggles and the one made while disabled.
    EXPECT_EQ(dialog.Clicks(IDC_DEFAULT), 3);

    button.SetButtonState(Button::kNormal);
    // Setting the normal state clears the disabled flag.
    EXPECT_FALSE(button.IsDisabled());
}

TEST_F(ButtonTest, DoubleClickCountsAsTwoClicks)
{
    LoadButtonImages(button, folder.Path(), L"MODE", kX, kY, false);
    Paint();
    Mouse(WM_LBUTTONDOWN, 3, 3);
    Mouse(WM_LBUTTONUP, 3, 3);
    // The double-click message stands for the second press, so its release makes the second click.
    Mouse(WM_LBUTTONDBLCLK, 3, 3);
    Mouse(WM_LBUTTONUP, 3, 3);
    EXPECT_EQ(dialog.Clicks(IDC_DEFAULT), 2);
}

TEST_F(ButtonTest, ReleaseOutsideNeitherClicksNorFlipsAToggle)
{
    LoadToggleButtonImages(button, folder.Path(), L"MODE", kX, kY, false);
    Paint();
    Mouse(WM_LBUTTONDOWN, 3, 3);
    // Released below and to the right, outside the client area: no toggle and no click.
    Mouse(WM_LBUTTONUP, kWidth + 20, kHeight + 20);
    EXPECT_EQ(button.State(), Button::kNormal);
    Mouse(WM_LBUTTONDOWN, 3, 3);
    // x = -1 is one pixel left of the client area and also counts as outside.
    Mouse(WM_LBUTTONUP, -1, 3);
    EXPECT_EQ(button.State(), Button::kNormal);
    EXPECT_EQ(dialog.Clicks(IDC_DEFAULT), 0);
    Mouse(WM_LBUTTONDOWN, 3, 3);
    // The last pixel (kWidth - 1, kHeight - 1) is still inside, so this release toggles and
    // clicks.
    Mouse(WM_LBUTTONUP, kWidth - 1, kHeight - 1);
    EXPECT_EQ(button.State(), Button::kSelected);
    EXPECT_EQ(dialog.Clicks(IDC_DEFAULT), 1);
}

TEST_F(ButtonTest, DisabledWindowShowsTheDisabledLookWhateverItsState)
{
    LoadToggleButtonImages(button, folder.Path(), L"MODE", kX, kY, true);
    Paint();
    const int x = 6;
    const int y = 4;
    // Both states must give way to the disabled look when the window itself is disabled.
    for (const int32_t state : {Button::kNormal, Button::kSelected}) {
        button.SetButtonState(state);
        ::EnableWindow(button.Handle(), FALSE);
        ::UpdateWindow(button.Handle());   // disabling alone repaints it
        EXPECT_EQ(button.CurrentSurface(), Button::Surface::kDisabled) << state;
        EXPECT_TRUE(NearColor(WindowPixel(button.Handle(), x, y), Surface(Button::Surface::kDisabled, x, y), 0))
            << state;
        ::EnableWindow(button.Handle(), TRUE);
        ::UpdateWindow(button.Handle());
        // Re-enabling restores the state's own surface, which at (6, 4) differs from the grey file
        // for both states.
        EXPECT_NE(button.CurrentSurface(), Button::Surface::kDisabled) << state;
        EXPECT_FALSE(NearColor(WindowPixel(button.Handle(), x, y), Surface(Button::Surface::kDisabled, x, y), 0))
            << state;
    }
}

TEST_F(ButtonTest, LayoutWithoutDisabledFileGreysTheNewPictureAtItsSize)
{
    // The 4K layout after a normal one: twice the size, no disabled file of its own.
    ASSERT_TRUE(WritePng(Png(L"MODE_4K"), kWidth * 2, kHeight * 2, [](int x, int y) { return NormalPixel(x / 2, y / 2); }));
    ASSERT_TRUE(WritePng(Png(L"MODE_4K_HOVER"), kWidth * 2, kHeight * 2, [](int, int) { return 0xFF102030u; }));
    // A disabled file exists, but the second load passes false, and the test expects grey derived
    // from the new picture rather than this file.
    ASSERT_TRUE(WritePng(Png(L"MODE_4K_DISABLE"), kWidth * 2, kHeight * 2, [](int, int) { return 0xFF808080u; }));
    LoadButtonImages(button, folder.Path(), L"MODE", kX, kY, true);
    Paint();
    // This second layout replaces the first, whose disabled surface was half this size.
    LoadButtonImages(button, folder.Path(), L"MODE_4K", kX, kY, false);
    Paint();
    RECT client{};
    ::GetClientRect(button.Handle(), &client);
    // The window takes the new picture's width.
    ASSERT_EQ(client.right, kWidth * 2);
    EXPECT_EQ(BitmapSize(button.SurfaceBitmap(Button::Surface::kDisabled)).cx, kWidth * 2);
    for (const POINT p : {POINT{3, 3}, POINT{kWidth + 5, kHeight + 3}, POINT{kWidth * 2 - 1, kHeight * 2 - 1}}) {
        // For example, (29, 15) maps to NormalPixel(14, 7) = (140, 140, 64), which greys to 42 +
        // 82.6 + 7.04 = 131.64, so 132.
        const Rgb normal = Channels(NormalPixel(p.x / 2, p.y / 2));
        EXPECT_TRUE(NearColor(Surface(Button::Surface::kDisabled, p.x, p.y), Grey(normal))) << p.x << "," << p.y;
    }
}

}  // namespace
