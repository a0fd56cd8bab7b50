// The colour conversions (lighting/Color.h) on any double, NaN, infinities and
// denormals included, and on any channel bytes and brightness level: never undefined
// behaviour, and inside their ranges the results keep what the panel relies on.
#include "FuzzInput.h"

#include "lighting/Color.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool SameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0 || a == b;
}

bool Unit(double x)
{
    return x >= 0.0 && x <= 1.0;
}

double HueDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 360.0 - d);
}

void CheckAnyDoubles(double h, double s, double v)
{
    const RgbColor rgb = HsvToRgb(h, s, v);
    const ChannelBytes bytes = RgbToBytes(rgb);   // the truncation is defined for every double
    (void)bytes;
    (void)UnitToByte(h);
    const HsvColor hsv = RgbToHsv(h, s, v);
    (void)RgbToBytes(HsvToRgb(hsv.hue, hsv.saturation, hsv.value));

    if (s <= 0) FUZZ_CHECK(SameDouble(rgb.red, v) && SameDouble(rgb.green, v) && SameDouble(rgb.blue, v));

    const bool inRange = h >= 0.0 && h < 360.0 && Unit(s) && Unit(v);
    if (!inRange) return;
    // Inside the ranges: channels in 0..1, the brightest one exactly the value.
    constexpr double kSlack = 1e-12;
    for (double c : {rgb.red, rgb.green, rgb.blue}) FUZZ_CHECK(c >= -kSlack && c <= 1.0 + kSlack);
    FUZZ_CHECK(std::max({rgb.red, rgb.green, rgb.blue}) == v);

    // And back: the same value, saturation and hue where they are defined.
    const HsvColor back = RgbToHsv(rgb.red, rgb.green, rgb.blue);
    FUZZ_CHECK(back.value == v);
    if (s * v > 1e-4) {
        FUZZ_CHECK(std::fabs(back.saturation - s) < 1e-9);
        FUZZ_CHECK(HueDistance(back.hue, h) < 1e-6);
    }
}

void CheckUnitRgb(double r, double g, double b)
{
    if (!Unit(r) || !Unit(g) || !Unit(b)) return;
    const HsvColor hsv = RgbToHsv(r, g, b);
    FUZZ_CHECK(hsv.value == std::max({r, g, b}));
    FUZZ_CHECK(Unit(hsv.saturation));
    // 360 itself can come out of a hue a denormal below 0; it reads as 0 again.
    FUZZ_CHECK(hsv.hue >= 0.0 && hsv.hue <= 360.0);
}

void CheckBytes(ChannelBytes bytes, int32_t level)
{
    FUZZ_CHECK(UnitToByte(ByteToUnit(bytes.red)) == bytes.red);
    FUZZ_CHECK(RgbToBytes(BytesToRgb(bytes)) == bytes);
    FUZZ_CHECK(ColorWordBytes(MakeColorWord(bytes)) == bytes && (MakeColorWord(bytes) >> 24) == 0xFF);

    const RgbColor rgb = BytesToRgb(bytes);
    const HsvColor hsv = RgbToHsv(rgb.red, rgb.green, rgb.blue);
    FUZZ_CHECK(hsv.hue >= 0.0 && hsv.hue < 360.0 && Unit(hsv.saturation) && Unit(hsv.value));

    // At full value the brightest channel is 255.
    const uint32_t full = FullValueColor(bytes);
    const ChannelBytes fullBytes = ColorWordBytes(full);
    FUZZ_CHECK((full >> 24) == 0xFF);
    FUZZ_CHECK(std::max({fullBytes.red, fullBytes.green, fullBytes.blue}) == 255);

    // Any level is defined; levels 1 to 8 put the brightest channel at 32n - 1 (or one
    // below, where the product falls short before the truncation).
    const ChannelBytes scaled = ScaleToLevel(bytes, level);
    if (level >= 1 && level <= 8) {
        const int top = std::max({scaled.red, scaled.green, scaled.blue});
        FUZZ_CHECK(top == 32 * level - 1 || top == 32 * level - 2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const double a = in.Double();
    const double b = in.Double();
    const double c = in.Double();
    CheckAnyDoubles(a, b, c);
    CheckUnitRgb(a, b, c);
    // The same doubles folded into the ranges, so the range checks run on most inputs.
    if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c)) {
        const double h = std::fmod(std::fabs(a), 360.0);
        const double s = std::fmod(std::fabs(b), 1.0);
        const double v = std::fmod(std::fabs(c), 1.0);
        CheckAnyDoubles(h, s, v);
        CheckUnitRgb(h / 360.0, s, v);
    }
    const ChannelBytes bytes{in.Byte(), in.Byte(), in.Byte()};
    const auto level = static_cast<int32_t>(in.Long());
    CheckBytes(bytes, level);
    CheckBytes(bytes, static_cast<int32_t>(level & 0x0F) % 9);
    return 0;
}
