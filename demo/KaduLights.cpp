#include "demo/KaduLights.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

// The controller counts its effects in steps. Timing word 1 is the length of its tick in
// cycles of its 48 MHz clock (48000: 1 ms; the 4800 of RAINBOW: 0.1 ms), timing word 2
// the number of ticks in a step:
//
//   step = timing1 * timing2 / 48000 ms
//
// What the program sends (timing word 2 by level 1 .. 8) then gives:
//   BREATHE  48000, 160 .. 20   one breath = 128 steps (64 up, 64 down): 20.5 s .. 2.56 s
//   FADE     48000, 40 .. 5     one crossing = 256 steps: 10.2 s .. 1.28 s, seven colours in turn
//   CYCLE    48000, 1000        one of seven colours per step: 1 s each, 7 s round
//   WINK     48000, 100         lit 5 steps, dark 5 steps: 1 s round
//   SLIDE    48000, 50          the light moves on one element every 2 steps: 100 ms
//   RAINBOW  4800, 8 .. 1       the hue turns 0.01 degree a step: 28.8 s .. 3.6 s a turn
//
// The program sends its colours already scaled to the brightness level, so STATIC,
// BREATHE, WINK and SLIDE show the record's colour as it stands; the brightness byte
// scales the controller's own colours of FADE, CYCLE and RAINBOW. Codes the program
// never sends (7 and above) hold the record's colour.

namespace {

constexpr double kTicksPerMs = 48000.0;
constexpr double kBreatheSteps = 128.0;
constexpr double kFadeSteps = 256.0;
constexpr double kWinkSteps = 10.0;          // lit during the first half
constexpr double kSlideStepsPerElement = 2.0;
constexpr double kSlideTail = 3.0;           // elements behind the moving light still glowing
constexpr double kRainbowSteps = 36000.0;
constexpr int kHueWheel = 1536;              // six ramps of 256

// The seven colours of FADE and CYCLE.
constexpr std::array<ChannelBytes, 7> kPalette = {{
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255},
}};

constexpr ChannelBytes kDark{0, 0, 0};

ChannelBytes Scale(ChannelBytes c, double factor)
{
    factor = std::clamp(factor, 0.0, 1.0);
    const auto one = [factor](uint8_t v) { return static_cast<uint8_t>(std::lround(v * factor)); };
    return {one(c.red), one(c.green), one(c.blue)};
}

ChannelBytes ScaleByByte(ChannelBytes c, uint8_t brightness)
{
    const auto one = [brightness](uint8_t v) { return static_cast<uint8_t>(v * brightness / 255); };
    return {one(c.red), one(c.green), one(c.blue)};
}

ChannelBytes Mix(ChannelBytes a, ChannelBytes b, double f)
{
    const auto one = [f](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * f)); };
    return {one(a.red, b.red), one(a.green, b.green), one(a.blue, b.blue)};
}

// The controller's integer colour wheel: full saturation and value, hue 0 .. 1535.
ChannelBytes Hue(int hue)
{
    hue %= kHueWheel;
    if (hue < 0) hue += kHueWheel;
    const auto f = static_cast<uint8_t>(hue % 256);
    const auto r = static_cast<uint8_t>(255 - f);
    switch (hue / 256) {
    case 0: return {255, f, 0};
    case 1: return {r, 255, 0};
    case 2: return {0, 255, f};
    case 3: return {0, r, 255};
    case 4: return {f, 0, 255};
    default: return {255, 0, r};
    }
}

ChannelBytes ColorOf(const SimLocationRecord& record)
{
    return {record.Red(), record.Green(), record.Blue()};
}

bool UsesRecordColor(uint8_t mode)
{
    return mode == 1 || mode == 4 || mode == 5;
}

// Whether the location's light changes over time and shows anything while doing so.
bool Moves(const SimLocationRecord& record)
{
    const uint8_t mode = record.Mode();
    if (!record.On() || mode == 0 || mode > 6 || EffectStepMs(record) <= 0) return false;
    return UsesRecordColor(mode) ? !(ColorOf(record) == kDark) : record.Brightness() != 0;
}

// How long the location's picture stays as it is from `t` on.
double UnchangedFor(const SimLocationRecord& record, double t)
{
    const double step = EffectStepMs(record);
    const auto untilNext = [t](double every) { return every - std::fmod(t, every); };
    switch (static_cast<KaduEffect>(record.Mode())) {
    case KaduEffect::kCycle: return untilNext(step);
    case KaduEffect::kWink: return untilNext(step * kWinkSteps / 2);
    default: return 0;   // smooth: every frame differs
    }
}

}  // namespace

double EffectStepMs(const SimLocationRecord& record)
{
    return static_cast<double>(record.Timing1()) * record.Timing2() / kTicksPerMs;
}

double EffectPeriodMs(const SimLocationRecord& record)
{
    const double step = EffectStepMs(record);
    switch (record.Mode()) {
    case 1: return step * kBreatheSteps;
    case 2: return step * kFadeSteps * kPalette.size();
    case 3: return step * kPalette.size();
    case 4: return step * kWinkSteps;
    case 5: return 0;   // depends on the element count: kSlideStepsPerElement per element
    case 6: return step * kRainbowSteps;
    default: return 0;
    }
}

ChannelBytes EffectColor(const SimLocationRecord& record, size_t position, size_t count, uint64_t timeMs)
{
    if (!record.On()) return kDark;
    const ChannelBytes color = ColorOf(record);
    const double step = EffectStepMs(record);
    const uint8_t mode = record.Mode();
    if (mode == 0 || mode > 6 || step <= 0) return color;

    const double t = static_cast<double>(timeMs);
    const double steps = t / step;
    switch (static_cast<KaduEffect>(mode)) {
    case KaduEffect::kBreathe: {
        const double phase = std::fmod(steps, kBreatheSteps) / kBreatheSteps;
        return Scale(color, (1.0 - std::cos(2.0 * std::numbers::pi * phase)) / 2.0);
    }
    case KaduEffect::kFade: {
        const double crossings = steps / kFadeSteps;
        const auto from = static_cast<size_t>(std::fmod(std::floor(crossings), static_cast<double>(kPalette.size())));
        const ChannelBytes mixed = Mix(kPalette[from], kPalette[(from + 1) % kPalette.size()],
                                       crossings - std::floor(crossings));
        return ScaleByByte(mixed, record.Brightness());
    }
    case KaduEffect::kCycle: {
        const auto index = static_cast<size_t>(std::fmod(std::floor(steps), static_cast<double>(kPalette.size())));
        return ScaleByByte(kPalette[index], record.Brightness());
    }
    case KaduEffect::kWink:
        return std::fmod(steps, kWinkSteps) < kWinkSteps / 2 ? color : kDark;
    case KaduEffect::kSlide: {
        if (count == 0) return kDark;
        const double n = static_cast<double>(count);
        const double head = std::fmod(steps / kSlideStepsPerElement, n);
        double behind = head - static_cast<double>(position);   // elements the light has passed this one by
        if (behind < 0) behind += n;
        return Scale(color, 1.0 - behind / std::min(kSlideTail, n));
    }
    case KaduEffect::kRainbow: {
        const double turn = std::fmod(steps, kRainbowSteps) / kRainbowSteps;
        const double spread = count == 0 ? 0.0 : static_cast<double>(position) / static_cast<double>(count);
        return ScaleByByte(Hue(static_cast<int>(std::floor((turn + spread) * kHueWheel))), record.Brightness());
    }
    default:
        return color;
    }
}

LightLook LookOf(ChannelBytes light)
{
    const int top = std::max({light.red, light.green, light.blue});
    if (top == 0) return {};
    const auto full = [top](uint8_t v) { return static_cast<uint8_t>((v * 255 + top / 2) / top); };
    return {{full(light.red), full(light.green), full(light.blue)}, top / 255.0};
}

ChannelBytes OnDiffuser(ChannelBytes light, ChannelBytes unlit)
{
    const double keep = 1.0 - LookOf(light).strength;
    const auto one = [keep](uint8_t base, uint8_t add) {
        return static_cast<uint8_t>(std::min(255L, std::lround(base * keep + add)));
    };
    return {one(unlit.red, light.red), one(unlit.green, light.green), one(unlit.blue, light.blue)};
}

std::vector<int> ElementOwners(const SimLightingSnapshot& lights)
{
    std::vector<int> owners(lights.elementCount, -1);
    for (size_t element = 0; element < owners.size(); ++element) {
        for (size_t location = 0; location < lights.locations.size(); ++location) {
            const std::vector<uint8_t>& mask = lights.locations[location].mask;
            if (element / 8 < mask.size() && (mask[element / 8] & (1u << (element % 8))) != 0) {
                owners[element] = static_cast<int>(location);
                break;
            }
        }
    }
    return owners;
}

KaduLightsFrame LightsAt(const SimLightingSnapshot& lights, uint64_t timeMs)
{
    KaduLightsFrame frame;
    frame.elements.assign(lights.elementCount, kDark);
    if (!lights.Running()) return frame;

    const std::vector<int> owners = ElementOwners(lights);
    const double t = static_cast<double>(timeMs);
    double unchanged = -1;   // the shortest wait of the moving locations
    for (size_t location = 0; location < lights.locations.size(); ++location) {
        const SimLocationRecord& record = lights.locations[location];
        std::vector<size_t> own;
        for (size_t element = 0; element < owners.size(); ++element) {
            if (owners[element] == static_cast<int>(location)) own.push_back(element);
        }
        for (size_t position = 0; position < own.size(); ++position) {
            frame.elements[own[position]] = EffectColor(record, position, own.size(), timeMs);
        }
        if (own.empty() || !Moves(record)) continue;
        const double wait = UnchangedFor(record, t);
        unchanged = unchanged < 0 ? wait : std::min(unchanged, wait);
    }
    if (unchanged >= 0) {
        frame.moving = true;
        frame.nextChangeMs = std::max(kMinFrameMs, static_cast<uint32_t>(std::min(std::ceil(unchanged), 600000.0)));
    }
    return frame;
}
