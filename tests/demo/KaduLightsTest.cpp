/*
 * Tests the lighting model that turns a simulated controller's location records into colours per
 * element, the front-panel geometry that places the strip, and the HID wrapper that tells a
 * watcher about writes. Record builds one location record from a mode byte, two big-endian timing
 * words, an on flag, colour bytes and a brightness byte. Kadu puts two records into a snapshot
 * with the masks the reset leaves. Each test calls EffectStepMs, EffectPeriodMs, EffectColor,
 * LightsAt, LookOf, OnDiffuser or the layout functions at chosen times and compares against worked
 * values.
 */
#include "demo/KaduFront.h"
#include "demo/KaduLights.h"
#include "demo/WatchedHidServices.h"
#include "sim/SimHidBus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The record bytes run: mode, a zero byte, timing1 high then low, timing2 high then low, 0x80 when
// on, red, green, blue, brightness; e.g. timing1 48000 becomes 0xBB then 0x80.
SimLocationRecord Record(uint8_t mode, uint16_t timing1, uint16_t timing2, ChannelBytes color = {0, 0, 255},
                         uint8_t brightness = 255, bool on = true)
{
    SimLocationRecord r;
    r.record = {mode,
                0,
                static_cast<uint8_t>(timing1 >> 8),
                static_cast<uint8_t>(timing1 & 0xFF),
                static_cast<uint8_t>(timing2 >> 8),
                static_cast<uint8_t>(timing2 & 0xFF),
                static_cast<uint8_t>(on ? 0x80 : 0x00),
                color.red,
                color.green,
                color.blue,
                brightness};
    // An empty mask gives the record no elements; Kadu sets the real masks.
    r.mask = {0x00, 0x00};
    return r;
}

// The Kadu as the program's reset leaves it: logo element 10, strip elements 0 to 9.
SimLightingSnapshot Kadu(SimLocationRecord logo, SimLocationRecord strip)
{
    // Mask bytes read with the first byte as elements 0 to 7: 0x00,0x04 sets only element 10, the
    // logo, and 0xFF,0x03 sets elements 0 to 9, the strip.
    logo.mask = {0x00, 0x04};
    strip.mask = {0xFF, 0x03};
    SimLightingSnapshot s;
    s.locations = {logo, strip};
    s.elementCount = 11;
    return s;
}

// Zero only when all three channels are zero, which is how these tests check for darkness.
int Sum(ChannelBytes c)
{
    return c.red + c.green + c.blue;
}

TEST(KaduLights, PeriodsFollowTheTimingWordsTheProgramSends)
{
    // The expected periods are step counts times step: BREATHE 128 × 20 = 2560, FADE 7 × 256 × 5 =
    // 8960, CYCLE 7 × 1000, WINK 10 × 100, and RAINBOW 36000 × 0.1 = 3600, where its step is a
    // tenth of timing2.
    const struct {
        uint8_t mode;
        uint16_t timing1, timing2;
        double step, period;
    } cases[] = {
        {1, 48000, 20, 20, 2560},       // BREATHE, level 8
        {1, 48000, 160, 160, 20480},    // BREATHE, level 1
        {2, 48000, 5, 5, 8960},         // FADE, level 8: 1.28 s per crossing, seven crossings
        {3, 48000, 1000, 1000, 7000},   // CYCLE: a second per colour
        {4, 48000, 100, 100, 1000},     // WINK
        {6, 4800, 1, 0.1, 3600},        // RAINBOW, level 8
        {6, 4800, 8, 0.8, 28800},       // RAINBOW, level 1
        {0, 48000, 0, 0, 0},            // STATIC holds
        {1, 48000, 0, 0, 0},            // no timing: nothing to step by
        {9, 48000, 100, 100, 0},        // a code the program never sends holds
    };
    for (const auto& c : cases) {
        const SimLocationRecord r = Record(c.mode, c.timing1, c.timing2);
        EXPECT_DOUBLE_EQ(EffectStepMs(r), c.step) << int(c.mode) << " " << c.timing2;
        EXPECT_DOUBLE_EQ(EffectPeriodMs(r), c.period) << int(c.mode) << " " << c.timing2;
    }
}

TEST(KaduLights, BreatheRisesAndFallsSmoothly)
{
    const SimLocationRecord r = Record(1, 48000, 20, {0, 0, 200});
    const uint64_t period = 2560;
    // At whole periods the light is out and at half periods fully in: 3 × 2560 = 7680 gives black
    // and 8960 the full blue 200.
    EXPECT_EQ(EffectColor(r, 0, 1, 3 * period), (ChannelBytes{0, 0, 0}));
    EXPECT_EQ(EffectColor(r, 0, 1, 3 * period + period / 2), (ChannelBytes{0, 0, 200}));
    int last = -1;
    // Samples every 40 ms (2560 / 64) across the rising half, 33 samples, each at most 12 above
    // the one before.
    for (uint64_t t = 0; t <= period / 2; t += period / 64) {
        const int blue = EffectColor(r, 0, 1, t).blue;
        EXPECT_GE(blue, last) << t;                  // rises all the way up
        if (last >= 0) {
            EXPECT_LE(blue - last, 12) << t;  // without jumps
        }
        last = blue;
    }
    // A quarter and three quarters of the period give the same colour, so the fall mirrors the
    // rise.
    EXPECT_EQ(EffectColor(r, 0, 1, period / 4), EffectColor(r, 0, 1, 3 * period / 4));  // and falls the same way
}

TEST(KaduLights, ControllerColoursFollowTheBrightnessByte)
{
    // FADE at level 8: 1280 ms per crossing, red to green first.
    const SimLocationRecord fade = Record(2, 48000, 5, {0, 0, 255}, 255);
    EXPECT_EQ(EffectColor(fade, 0, 1, 0), (ChannelBytes{255, 0, 0}));
    // At 640 ms, half of one 1280 ms crossing, red and green each stand at 128, half of 255
    // rounded.
    EXPECT_EQ(EffectColor(fade, 0, 1, 640), (ChannelBytes{128, 128, 0}));
    EXPECT_EQ(EffectColor(fade, 0, 1, 1280), (ChannelBytes{0, 255, 0}));
    // CYCLE holds each colour for its step, at the brightness byte.
    const SimLocationRecord cycle = Record(3, 48000, 1000, {0, 0, 255}, 127);
    // Brightness 127 replaces the record's colour; seven colours of 1000 ms each wrap at 7000 back
    // to red.
    EXPECT_EQ(EffectColor(cycle, 0, 1, 999), (ChannelBytes{127, 0, 0}));
    EXPECT_EQ(EffectColor(cycle, 0, 1, 1000), (ChannelBytes{0, 127, 0}));
    EXPECT_EQ(EffectColor(cycle, 0, 1, 7000), (ChannelBytes{127, 0, 0}));
    // RAINBOW spreads one turn of hues along the location's elements.
    const SimLocationRecord rainbow = Record(6, 4800, 1, {0, 0, 255}, 255);
    EXPECT_EQ(EffectColor(rainbow, 0, 10, 0), (ChannelBytes{255, 0, 0}));
    // Element 5 of 10 sits half a turn round the hues, cyan, the colour element 0 shows 1800 ms
    // later, half of the 3600 ms period.
    EXPECT_EQ(EffectColor(rainbow, 5, 10, 0), (ChannelBytes{0, 255, 255}));
    EXPECT_EQ(EffectColor(rainbow, 0, 10, 1800), (ChannelBytes{0, 255, 255}));  // half a turn later
    // The program's own colour in these modes does not matter.
    EXPECT_EQ(EffectColor(Record(3, 48000, 1000, {9, 9, 9}), 0, 1, 0), (ChannelBytes{255, 0, 0}));
}

TEST(KaduLights, WinkBlinksAndSlideRunsAlongTheStrip)
{
    const SimLocationRecord wink = Record(4, 48000, 100, {255, 0, 0});
    EXPECT_EQ(EffectColor(wink, 0, 1, 100), (ChannelBytes{255, 0, 0}));
    EXPECT_EQ(EffectColor(wink, 0, 1, 600), (ChannelBytes{0, 0, 0}));
    EXPECT_EQ(EffectColor(wink, 0, 1, 1100), (ChannelBytes{255, 0, 0}));

    // SLIDE: the light moves on one element each 100 ms, a fading tail behind it.
    const SimLocationRecord slide = Record(5, 48000, 50, {0, 255, 0});
    // Index of the element with the strongest green at time t; the strict comparison keeps the
    // lowest index on ties.
    const auto brightest = [&slide](uint64_t t) {
        size_t best = 0;
        for (size_t i = 0; i < 10; ++i) {
            if (EffectColor(slide, i, 10, t).green > EffectColor(slide, best, 10, t).green) best = i;
        }
        return best;
    };
    EXPECT_EQ(brightest(0), 0u);
    // At 100 ms per element the head is three elements on at 300 ms and ten on at 1000 ms, back to
    // 0 on a ring of ten.
    EXPECT_EQ(brightest(300), 3u);
    EXPECT_EQ(brightest(1000), 0u);  // round the ring
    // Element 2, just behind the head at 300 ms, is in the fading tail: lit but below full, while
    // element 7, ahead of the head, stays dark.
    EXPECT_GT(EffectColor(slide, 2, 10, 300).green, 0);
    EXPECT_LT(EffectColor(slide, 2, 10, 300).green, 255);
    EXPECT_EQ(EffectColor(slide, 7, 10, 300).green, 0);
}

TEST(KaduLights, ElementsTakeTheLightOfTheLocationWhoseMaskHoldsThem)
{
    SimLightingSnapshot s = Kadu(Record(0, 0, 0, {255, 0, 0}), Record(0, 0, 0, {0, 255, 0}));
    // Both static: element 10 takes the logo's red and elements 0 to 9 the strip's green, and
    // nothing moves.
    KaduLightsFrame frame = LightsAt(s, 0);
    ASSERT_EQ(frame.elements.size(), 11u);
    EXPECT_EQ(frame.elements[10], (ChannelBytes{255, 0, 0}));
    for (size_t e = 0; e < 10; ++e) EXPECT_EQ(frame.elements[e], (ChannelBytes{0, 255, 0})) << e;
    EXPECT_FALSE(frame.moving);

    // Location 0 also takes elements 0 and 1 (the first mask wins); element 9 is nobody's.
    s.locations[0].mask = {0x03, 0x04};
    s.locations[1].mask = {0xFF, 0x01};
    frame = LightsAt(s, 0);
    EXPECT_EQ(frame.elements[0], (ChannelBytes{255, 0, 0}));
    EXPECT_EQ(frame.elements[1], (ChannelBytes{255, 0, 0}));
    EXPECT_EQ(frame.elements[2], (ChannelBytes{0, 255, 0}));
    EXPECT_EQ(frame.elements[9], (ChannelBytes{0, 0, 0}));
}

TEST(KaduLights, DarkWhenOffOrWhileTheControllerIsNotRunningItsFirmware)
{
    // The logo breathes at full brightness; the strip's rainbow has its on flag cleared, so only
    // the logo lights. 1280 ms is half the 2560 ms breathe period, the logo's brightest moment.
    SimLightingSnapshot s = Kadu(Record(1, 48000, 20), Record(6, 4800, 1, {0, 0, 255}, 255, false));
    KaduLightsFrame frame = LightsAt(s, 1280);
    EXPECT_GT(Sum(frame.elements[10]), 0);
    EXPECT_EQ(Sum(frame.elements[0]), 0);
    EXPECT_TRUE(frame.moving);

    // Present but in the upgrade code, or not present at all: either way every element is dark and
    // nothing moves.
    for (const auto& [present, upgrade] : {std::pair{true, true}, std::pair{false, false}}) {
        s.present = present;
        s.inUpgradeCode = upgrade;
        frame = LightsAt(s, 1280);
        for (const ChannelBytes& c : frame.elements) EXPECT_EQ(Sum(c), 0);
        EXPECT_FALSE(frame.moving);
    }
}

TEST(KaduLights, MovesOnlyWhileSomethingLitChangesAndWaitsForTheNextChange)
{
    // next is the wait in ms until the lit picture changes: CYCLE at 250 ms changes colour at
    // 1000, 750 later; WINK, on and off 500 ms each, toggles at 500, 250 later, and the sooner
    // wins; continuous effects ask for kMinFrameMs.
    const struct {
        SimLocationRecord logo, strip;
        uint64_t t;
        bool moving;
        uint32_t next;
    } cases[] = {
        {Record(0, 48000, 0), Record(0, 48000, 0), 0, false, 0},                       // both static
        {Record(1, 48000, 20), Record(0, 48000, 0), 0, true, kMinFrameMs},             // breathing: every frame
        {Record(1, 48000, 20, {0, 0, 255}, 255, false), Record(0, 0, 0), 0, false, 0},  // breathing, but off
        {Record(1, 48000, 20, {0, 0, 0}), Record(0, 0, 0), 0, false, 0},               // breathing black
        {Record(6, 4800, 1, {0, 0, 0}, 0), Record(0, 0, 0), 0, false, 0},              // rainbow at brightness 0
        {Record(3, 48000, 1000), Record(0, 0, 0), 250, true, 750},                     // cycle: next colour
        {Record(3, 48000, 1000), Record(4, 48000, 100), 250, true, 250},               // wink toggles sooner
        {Record(3, 48000, 1000), Record(6, 4800, 8), 250, true, kMinFrameMs},          // rainbow: every frame
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const KaduLightsFrame frame = LightsAt(Kadu(cases[i].logo, cases[i].strip), cases[i].t);
        EXPECT_EQ(frame.moving, cases[i].moving) << i;
        if (frame.moving) {
            EXPECT_EQ(frame.nextChangeMs, cases[i].next) << i;
        }
    }
    // A moving effect on a location without elements shows nothing.
    SimLightingSnapshot s = Kadu(Record(1, 48000, 20), Record(0, 0, 0));
    s.locations[0].mask = {0x00, 0x00};
    EXPECT_FALSE(LightsAt(s, 0).moving);
}

TEST(KaduLights, ADimLightShowsOverItsDiffuserNotDarkerThanIt)
{
    // LookOf scales the colour so its largest channel becomes 255 and keeps that channel's
    // fraction as strength: 128 gives 255 with strength 128 / 255, and 64 gives 128.
    const LightLook look = LookOf({0, 64, 128});
    EXPECT_EQ(look.hue, (ChannelBytes{0, 128, 255}));
    EXPECT_DOUBLE_EQ(look.strength, 128 / 255.0);
    EXPECT_DOUBLE_EQ(LookOf({0, 0, 0}).strength, 0);

    const ChannelBytes unlit{40, 42, 48};
    EXPECT_EQ(OnDiffuser({0, 0, 255}, unlit), (ChannelBytes{0, 0, 255}));   // full light: its own colour
    EXPECT_EQ(OnDiffuser({0, 0, 0}, unlit), unlit);                         // none: the diffuser
    // The values fit a blend of diffuser and full hue by strength: s = 95/255 ≈ 0.373, red 40 ×
    // 0.627 ≈ 25, green 42 × 0.627 ≈ 26, blue 48 × 0.627 + 255 × 0.373 ≈ 125.
    EXPECT_EQ(OnDiffuser({0, 0, 95}, unlit), (ChannelBytes{25, 26, 125}));  // level 3 blue
    EXPECT_EQ(OnDiffuser({255, 255, 10}, unlit), (ChannelBytes{255, 255, 10}));
}

TEST(KaduFront, TheStripRunsClockwiseRoundTheFrontFromTheTopCentre)
{
    // Read as x 10, y 20, width 100, height 200 and corner radius 10: straight edges of 80 and 180
    // plus four quarter corners making one circle of radius 10.
    const FrontRect rect{10, 20, 100, 200, 10};
    const RingPath ring(rect);
    const float length = 2 * 80 + 2 * 180 + 2 * 3.14159265f * 10;
    EXPECT_NEAR(ring.Length(), length, 0.01);
    const auto near = [](FrontPoint p, float x, float y) { return std::abs(p.x - x) < 0.01 && std::abs(p.y - y) < 0.01; };
    EXPECT_TRUE(near(ring.PointAt(0), 60, 20));
    // From the top centre at x 60, 40 along reaches x 100, where the straight top edge meets the
    // corner.
    EXPECT_TRUE(near(ring.PointAt(40), 100, 20));
    EXPECT_TRUE(near(ring.PointAt(length / 2), 60, 220));
    // Distances past the length wrap: length + 40 lands where 40 does.
    EXPECT_TRUE(near(ring.PointAt(length + 40), 100, 20));

    const KaduFrontLayout layout = LayOutKaduFront(10);
    ASSERT_EQ(layout.strip.size(), 10u);
    ASSERT_EQ(layout.stripSamples.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        const FrontPoint p = layout.stripSamples[i];
        EXPECT_TRUE(p.x >= layout.ring.x - 0.01 && p.x <= layout.ring.Right() + 0.01) << i;
        EXPECT_TRUE(p.y >= layout.ring.y - 0.01 && p.y <= layout.ring.Bottom() + 0.01) << i;
        EXPECT_GE(layout.strip[i].size(), 2u);
    }
    EXPECT_LT(layout.stripSamples[2].y, layout.stripSamples[4].y);  // down the right side
    // StripPosition skips the logo: the logo gives -1, element 9 stays 9 and element 11 becomes
    // 10; StripElementCount gives 10 for 11 elements and 8 for 8.
    EXPECT_EQ(StripPosition(kLogoElement), -1);
    EXPECT_EQ(StripPosition(9), 9);
    EXPECT_EQ(StripPosition(11), 10);
    EXPECT_EQ(StripElementCount(11), 10u);
    EXPECT_EQ(StripElementCount(8), 8u);
}

TEST(WatchedHidServices, TellsAfterEachOpenWriteAndCloseOnly)
{
    SimClock clock;
    SimLightingController controller(clock);
    SimHidBus bus(clock);
    bus.Attach(controller);
    WatchedHidServices hid(bus);
    int told = 0;
    // told counts watcher calls; the checks below show that enumerating, reading and flushing do
    // not raise it.
    hid.SetWatcher([&told] { ++told; });

    const std::vector<HidInterfaceInfo> listed = hid.Enumerate(0x04D9, 0x8008);
    ASSERT_GT(listed.size(), static_cast<size_t>(controller.Identity().ReportInterface()));
    HidResult result = HidResult::kOther;
    const HidServices::Handle handle = hid.Open(listed[controller.Identity().ReportInterface()].path, false, result);
    ASSERT_NE(handle, HidServices::kNoHandle);
    EXPECT_EQ(told, 1);
    // First byte 0x3F, the rest zero; the same buffer is written to the controller below.
    uint8_t report[64] = {0x3F};
    size_t received = 0;
    hid.ReadReport(handle, report, sizeof report, 0, received);
    hid.FlushInput(handle);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(hid.WriteReport(handle, report, sizeof report, 100), HidResult::kOk);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(controller.ReceivedReports().size(), 1u);  // it reached the controller
    hid.Close(handle);
    EXPECT_EQ(told, 3);
    EXPECT_EQ(bus.OpenHandleCount(), 0u);
}

}  // namespace
