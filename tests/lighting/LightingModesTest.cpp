/*
 * Checks the lighting code's mode and colour arithmetic without any controller. It covers the
 * timing fields each mode and level produce, which modes take a colour, the two-way conversion
 * between levels and 8-bit brightness, preset colour lookup and the queue of pending change kinds.
 * EffectForModeCases makes one EffectForMode call per EffectCase row and compares all three
 * outputs.
 */
#include "lighting/LightingModes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One row: the mode and level given, then the field mask and both timing words that EffectForMode
// must return.
struct EffectCase {
    int mode;
    int level;
    uint8_t fieldMask;
    uint16_t timing1;
    uint16_t timing2;
};

class EffectForModeCases : public ::testing::TestWithParam<EffectCase> {};

TEST_P(EffectForModeCases, SendsTheTimingOfTheModeAndLevel)
{
    const EffectCase& c = GetParam();
    const ModeEffect e = EffectForMode(c.mode, c.level);
    EXPECT_EQ(e.fieldMask, c.fieldMask);
    EXPECT_EQ(e.timing1, c.timing1);
    EXPECT_EQ(e.timing2, c.timing2);
}

// Mode 0 sets only field bit 0x01, with zero timings. Modes 1 to 6 add 0x02 and a per-mode
// timing1, and timing2 follows the level: BREATHE goes from 160 at level 1 to 20 at level 8.
// Levels 0 and 9 take the level-1 value, and mode 7 keeps mask 0x03 with zero timings.
INSTANTIATE_TEST_SUITE_P(Modes, EffectForModeCases,
                         ::testing::Values(EffectCase{0, 8, 0x01, 0, 0},          // STATIC: mode only
                                           EffectCase{1, 8, 0x03, 48000, 20},     // BREATHE
                                           EffectCase{1, 1, 0x03, 48000, 160},
                                           EffectCase{1, 0, 0x03, 48000, 160},    // no level: first column
                                           EffectCase{2, 4, 0x03, 48000, 25},     // FADE
                                           EffectCase{3, 2, 0x03, 48000, 1000},   // CYCLE
                                           EffectCase{4, 2, 0x03, 48000, 100},    // WINK
                                           EffectCase{5, 2, 0x03, 48000, 50},     // SLIDE
                                           EffectCase{6, 1, 0x03, 4800, 8},       // RAINBOW
                                           EffectCase{6, 8, 0x03, 4800, 1},
                                           EffectCase{6, 9, 0x03, 4800, 8},
                                           EffectCase{7, 3, 0x03, 0, 0}));        // beyond the panel's modes

TEST(LightingModes, ColourAppliesToStaticBreatheWinkAndSlideOnly)
{
    // Indexed by mode: modes 0, 1, 4 and 5 take a colour, and modes 2, 3, 6 and 7 do not.
    const bool expected[] = {true, true, false, false, true, true, false, false};
    for (int mode = 0; mode < 8; ++mode) EXPECT_EQ(ModeTakesColor(mode), expected[mode]) << mode;
}

TEST(LightingModes, BrightnessAndLevelConvertBothWays)
{
    // Brightness is 32 times the level less one: 1 gives 31, 3 gives 95 and 8 gives 255.
    EXPECT_EQ(BrightnessForLevel(1), 31);
    EXPECT_EQ(BrightnessForLevel(3), 95);
    EXPECT_EQ(BrightnessForLevel(8), 255);
    EXPECT_EQ(BrightnessForLevel(0), 255);  // 8-bit arithmetic; nothing sends level 0
    // Out of range: the nearest level, without overflowing on the way.
    EXPECT_EQ(BrightnessForLevel(9), 255);
    EXPECT_EQ(BrightnessForLevel(std::numeric_limits<int>::max()), 255);
    EXPECT_EQ(BrightnessForLevel(-1), 255);
    EXPECT_EQ(BrightnessForLevel(std::numeric_limits<int>::min()), 255);

    // The second argument is the number of levels the control shows, and a level above it comes
    // back as 0.
    EXPECT_EQ(LevelForBrightness(0, 8), 0);
    EXPECT_EQ(LevelForBrightness(1, 8), 1);
    EXPECT_EQ(LevelForBrightness(31, 8), 1);
    EXPECT_EQ(LevelForBrightness(32, 8), 2);
    EXPECT_EQ(LevelForBrightness(95, 8), 3);
    EXPECT_EQ(LevelForBrightness(255, 8), 8);
    EXPECT_EQ(LevelForBrightness(255, 7), 0);  // more than the control can show
}

TEST(LightingModes, PresetsMatchExactlyOrFallBackToRed)
{
    // Every preset's colour maps back to its own number. A colour matching none, such as
    // 255,128,0, yields preset 1, and preset numbers outside 1 to kPresetCount give red.
    for (int preset = 1; preset <= kPresetCount; ++preset) EXPECT_EQ(PresetForColor(PresetColor(preset)), preset);
    EXPECT_EQ(PresetForColor({255, 128, 0}), 1);
    EXPECT_EQ(PresetColor(4), (ChannelBytes{0, 0, 255}));
    EXPECT_EQ(PresetColor(0), (ChannelBytes{255, 0, 0}));
    EXPECT_EQ(PresetColor(9), (ChannelBytes{255, 0, 0}));
}

TEST(PendingChanges, KeepsEachKindOnceInFirstOrder)
{
    PendingChanges pending;
    // Add returns true only the first time a kind is queued. A repeat is dropped and does not move
    // the kind, so Kinds keeps first-seen order.
    EXPECT_TRUE(pending.Add(ChangeKind::Color));
    EXPECT_TRUE(pending.Add(ChangeKind::OnOff));
    EXPECT_FALSE(pending.Add(ChangeKind::Color));
    EXPECT_EQ(pending.Kinds(), (std::vector<ChangeKind>{ChangeKind::Color, ChangeKind::OnOff}));
    pending.Clear();
    EXPECT_TRUE(pending.Empty());
}

}  // namespace
