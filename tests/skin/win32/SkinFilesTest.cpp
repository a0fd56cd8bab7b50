// The committed skin files as the program's own decoders see them: GDI+ for the
// PNG files, USER for the bitmaps and the icon.

#include <windows.h>
#include <objidl.h>  // GDI+ needs it and the lean Windows header leaves it out
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/win32/UniqueHandle.h"
#include "lighting/Color.h"

namespace {

// A file of the project's sources (a Unix path under Wine).
std::wstring ProjectPath(const std::wstring& relative)
{
    const std::string source = LUMIVAR_SOURCE_DIR;
    std::wstring root(source.begin(), source.end());
    // A Unix root such as "/src/lumivar" becomes "Z:/src/lumivar", the drive Wine gives the Unix
    // root; a Windows path is used as it is.
    if (!root.empty() && root[0] == L'/') root = L"Z:" + root;
    return root + relative;
}

// Keeps GDI+ running for its lifetime; the token from GdiplusStartup is what GdiplusShutdown
// needs. Each test's bitmaps are locals, so they are gone before the fixture's session shuts GDI+
// down.
class GdiPlusSession {
public:
    GdiPlusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    ~GdiPlusSession() { Gdiplus::GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};

class SkinPngTest : public ::testing::Test {
protected:
    static std::unique_ptr<Gdiplus::Bitmap> Load(const std::wstring& name)
    {
        auto bitmap = std::make_unique<Gdiplus::Bitmap>(ProjectPath(L"res/" + name + L".png").c_str());
        // A missing or undecodable file gives nullptr, so tests can assert on it and name the file
        // instead of reading pixels of a broken bitmap.
        if (bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
        return bitmap;
    }

    static ChannelBytes PixelAt(Gdiplus::Bitmap& bitmap, int x, int y)
    {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        // Alpha is dropped: only the colour channels are compared.
        return {c.GetR(), c.GetG(), c.GetB()};
    }

    GdiPlusSession session_;
};

struct PngSize {
    const wchar_t* name;
    unsigned width;
    unsigned height;
};

class SkinPngSizeTest : public SkinPngTest, public ::testing::WithParamInterface<PngSize> {};

TEST_P(SkinPngSizeTest, DecodesWithAlphaAtTheSizeTheLayoutNeeds)
{
    const PngSize& expected = GetParam();
    const auto bitmap = Load(expected.name);
    const std::wstring name = expected.name;
    ASSERT_NE(bitmap, nullptr) << "cannot decode " << std::string(name.begin(), name.end());
    EXPECT_EQ(bitmap->GetWidth(), expected.width);
    EXPECT_EQ(bitmap->GetHeight(), expected.height);
    // An alpha pixel format is needed for the see-through corners checked below to exist at all.
    EXPECT_TRUE(Gdiplus::IsAlphaPixelFormat(bitmap->GetPixelFormat()));
    // A corner of every button picture is see-through, so the background shows there.
    Gdiplus::Color corner;
    bitmap->GetPixel(0, 0, &corner);
    EXPECT_LT(corner.GetA(), 255);
}

// 4K pictures are twice the size of their normal ones, e.g. DEFAULT at 120x32 and DEFAULT_4K_HOVER
// at 240x64.
INSTANTIATE_TEST_SUITE_P(
    Buttons, SkinPngSizeTest,
    ::testing::Values(PngSize{L"CLOSE_WIN", 20, 20}, PngSize{L"MIN_HOVER", 20, 20}, PngSize{L"SETTING", 20, 20},
                      PngSize{L"BTN_SELECTED_HOVER", 66, 26}, PngSize{L"BTN_4K", 132, 52},
                      PngSize{L"MODE_DISABLE", 24, 24}, PngSize{L"MODE_4K_SELECTED", 48, 48},
                      PngSize{L"SELECT_SELECTED_HOVER", 24, 24}, PngSize{L"SELECT_4K_HOVER", 48, 48},
                      PngSize{L"DEFAULT", 120, 32}, PngSize{L"DEFAULT_4K_HOVER", 240, 64},
                      PngSize{L"CANCEL_HOVER", 159, 34}, PngSize{L"PLUS", 24, 24}, PngSize{L"MINUS_HOVER", 24, 24},
                      PngSize{L"T507_EN_OFF", 278, 278}, PngSize{L"T507_4K_PURPLE", 555, 555},
                      PngSize{L"rainbow", 300, 300}));

// Sector k's middle angle, 45 k degrees with 0 to the left of the centre and 90 up,
// at the middle of the ring: the plate must show preset k there.
struct PlateCase {
    const wchar_t* prefix;
    double scale;
};

class PlateSectorTest : public SkinPngTest, public ::testing::WithParamInterface<PlateCase> {};

TEST_P(PlateSectorTest, EverySectorShowsItsPresetWhereTheHitTestFindsIt)
{
    static const ChannelBytes presets[8] = {{255, 0, 0},   {255, 255, 255}, {0, 255, 255}, {0, 0, 255},
                                            {0, 255, 0},   {255, 191, 0},   {255, 70, 0},  {255, 0, 172}};
    const PlateCase& plate = GetParam();
    const auto on = Load(std::wstring(plate.prefix) + L"ON");
    ASSERT_NE(on, nullptr);
    // The centre and ring radius are those of the normal plate, doubled for the 4K ones: 277 and
    // 203 at scale 2.
    const double centre = 138.5 * plate.scale, radius = 101.5 * plate.scale;
    for (int k = 1; k <= 8; ++k) {
        const double angle = 45.0 * k * 3.14159265358979 / 180.0;
        // At scale 1, sector 8 (360 degrees) lands at x = 138.5 - 101.5 = 37 and sector 4 (180
        // degrees) at x = 240.
        const int x = static_cast<int>(std::lround(centre - radius * std::cos(angle)));
        const int y = static_cast<int>(std::lround(centre - radius * std::sin(angle)));
        // Angle 45 k gives sector k, so it is checked against presets[k - 1].
        EXPECT_EQ(PixelAt(*on, x, y), presets[k - 1]) << "sector " << k;
    }
    // The centre disc, where a click opens the custom colours, is white.
    EXPECT_EQ(PixelAt(*on, static_cast<int>(centre) - static_cast<int>(30 * plate.scale), static_cast<int>(centre)),
              (ChannelBytes{255, 255, 255}));
}

// The two 4K prefixes use scale 2, the others scale 1.
INSTANTIATE_TEST_SUITE_P(AllPrefixes, PlateSectorTest,
                         ::testing::Values(PlateCase{L"T507_EN_", 1}, PlateCase{L"T507_", 1},
                                           PlateCase{L"T507_EN_4K_", 2}, PlateCase{L"T507_4K_", 2}));

TEST_F(SkinPngTest, RainbowShowsThePickedColourAtFullBrightness)
{
    const auto wheel = Load(L"rainbow");
    ASSERT_NE(wheel, nullptr);
    // Picture pixel (i, j) lies under the dialog point (250 + i, 100 + j); the wheel's centre is (400, 250).
    EXPECT_EQ(PixelAt(*wheel, 150, 150), (ChannelBytes{255, 255, 255}));
    // Pixel 225 is 75 to the right of the centre 150, half of the 150-pixel radius, so saturation
    // 0.5 at hue 0.
    EXPECT_EQ(PixelAt(*wheel, 225, 150), RgbToBytes(HsvToRgb(0, 0.5, 1)));      // right, half way out
    // 140 pixels out of a 150 radius gives saturation 140/150; the hue grows counter-clockwise, 90
    // above, 180 left, 270 below.
    EXPECT_EQ(PixelAt(*wheel, 150, 10), RgbToBytes(HsvToRgb(90, 140 / 150.0, 1)));   // above
    EXPECT_EQ(PixelAt(*wheel, 10, 150), RgbToBytes(HsvToRgb(180, 140 / 150.0, 1)));   // left
    EXPECT_EQ(PixelAt(*wheel, 150, 290), RgbToBytes(HsvToRgb(270, 140 / 150.0, 1)));  // below
    Gdiplus::Color outside;
    wheel->GetPixel(0, 0, &outside);
    // The corner lies outside the wheel and must be fully transparent.
    EXPECT_EQ(outside.GetA(), 0);
}

struct BitmapCase {
    const wchar_t* name;
    int width;
    int height;
};

// Loads through USER only, so it needs no GDI+ session.
class SkinBitmapTest : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(SkinBitmapTest, LoadsAsTwentyFourBitBitmapOfItsSize)
{
    const BitmapCase& expected = GetParam();
    const std::wstring path = ProjectPath(std::wstring(L"T507Ctrl/res/bitmaps/") + expected.name + L".bmp");
    UniqueBitmap bitmap(static_cast<HBITMAP>(
        LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
    ASSERT_TRUE(bitmap);
    BITMAP info{};
    ASSERT_NE(GetObjectW(bitmap.Get(), sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, expected.width);
    EXPECT_EQ(info.bmHeight, expected.height);
    EXPECT_EQ(info.bmBitsPixel, 24);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, SkinBitmapTest,
    ::testing::Values(BitmapCase{L"main_background", 800, 600}, BitmapCase{L"main_background_4k", 1600, 1200},
                      BitmapCase{L"custom_colors_background", 800, 500}, BitmapCase{L"level_0", 150, 20},
                      BitmapCase{L"level_8", 150, 20}, BitmapCase{L"level_4k_0", 300, 40},
                      BitmapCase{L"level_4k_8", 300, 40}));

// The level control loads its pictures with the 3-D colour mapping; the dots and the
// panel colour must come through it unchanged.
TEST(SkinLevelBitmapTest, KeepsItsColoursThroughTheThreeDColourMapping)
{
    for (int level = 0; level <= 8; ++level) {
        const std::wstring path = ProjectPath(L"T507Ctrl/res/bitmaps/level_" + std::to_wstring(level) + L".bmp");
        UniqueBitmap bitmap(static_cast<HBITMAP>(
            LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_LOADMAP3DCOLORS)));
        ASSERT_TRUE(bitmap);
        UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
        const HGDIOBJ old = SelectObject(dc.Get(), bitmap.Get());
        EXPECT_EQ(GetPixel(dc.Get(), 0, 0), RGB(0xE8, 0xE8, 0xE8)) << "level " << level;
        for (int dot = 0; dot < 8; ++dot) {
            // Dot centres lie 18 pixels apart from x = 9 on row 10: dot 0 at 9, dot 7 at 135.
            const COLORREF centre = GetPixel(dc.Get(), 9 + 18 * dot, 10);
            // Level n lights its first n dots: level 0 none, level 8 all eight.
            if (dot < level) EXPECT_EQ(centre, RGB(255, 255, 255)) << "level " << level << " dot " << dot;
            else EXPECT_NE(centre, RGB(255, 255, 255)) << "level " << level << " dot " << dot;
        }
        // Puts the DC's own bitmap back before the DC, declared later and so destroyed first, and
        // then the bitmap go away.
        SelectObject(dc.Get(), old);
    }
}

// Every entry of the icon file decodes on its own at its size (the 256-pixel one is PNG).
TEST(SkinIconTest, HoldsEveryShellSize)
{
    std::ifstream in(ProjectPath(L"T507Ctrl/res/T507Ctrl.ico").c_str(), std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), 6u);
    // Icon files store their numbers little-endian: bytes 0x01 0x00 read as 1.
    auto word = [&](size_t at) { return static_cast<uint32_t>(file[at] | file[at + 1] << 8); };
    auto dword = [&](size_t at) { return word(at) | word(at + 2) << 16; };
    ASSERT_EQ(word(2), 1u);  // an icon, not a cursor
    const uint32_t count = word(4);
    ASSERT_EQ(count, 4u);
    // A 6-byte header is followed by one 16-byte directory entry per image; the whole directory
    // must fit in the file.
    ASSERT_GE(file.size(), 6 + 16 * count);
    const int sizes[] = {16, 32, 48, 256};
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        // A width byte of 0 stands for 256 pixels.
        const int size = file[entry] == 0 ? 256 : file[entry];
        EXPECT_EQ(size, sizes[i]);
        // Each entry gives the image's byte count at offset 8 and its file offset at offset 12.
        const uint32_t bytes = dword(entry + 8), offset = dword(entry + 12);
        // The image must lie wholly inside the file before its bytes are handed to the decoder.
        ASSERT_LE(static_cast<size_t>(offset) + bytes, file.size());
        UniqueIcon icon(CreateIconFromResourceEx(const_cast<uint8_t*>(&file[offset]), bytes, TRUE, 0x00030000,
                                                 size, size, LR_DEFAULTCOLOR));
        ASSERT_TRUE(icon) << size;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon.Get(), &info));
        // GetIconInfo hands over new colour and mask bitmaps; wrapping them deletes both at the
        // end of each round.
        const UniqueBitmap colourPart(info.hbmColor), maskPart(info.hbmMask);
        BITMAP colour{};
        GetObjectW(colourPart.Get(), sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmHeight, size);
    }
}

}  // namespace
