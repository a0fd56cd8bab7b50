#pragma once

#include "lighting/Color.h"
#include "sim/SimLightingController.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// How the simulated Kadu's controller lights its elements, worked out from its own
// configuration records: what the demo's "Kadu (simulated)" window draws. Every
// formula of the controller's effects is here, with the numbers it takes them from.

// The effect codes the controller runs.
enum class KaduEffect : uint8_t { kStatic = 0, kBreathe, kFade, kCycle, kWink, kSlide, kRainbow };

// The element behind the logo panel; every other element lights a piece of the edge strip.
inline constexpr size_t kLogoElement = 10;

// The window redraws a moving picture at most 30 times a second.
inline constexpr uint32_t kMinFrameMs = 34;

// Length of one effect step in ms: timing1 * timing2 / 48000 (0 when either word is 0).
double EffectStepMs(const SimLocationRecord& record);
// Length of one round of the effect, after which it repeats; 0 for a light that holds.
double EffectPeriodMs(const SimLocationRecord& record);

// Colour of the element at `position` of the `count` elements the location owns, at
// `timeMs` on the controller's clock. Black is dark.
ChannelBytes EffectColor(const SimLocationRecord& record, size_t position, size_t count, uint64_t timeMs);

// Owner of each element 0 .. elementCount - 1: the first location whose mask holds the
// element's bit (as the controller's entry table names it), or -1.
std::vector<int> ElementOwners(const SimLightingSnapshot& lights);

// How a light shows through its diffuser: its own hue at full strength (the brightest
// channel at 255), laid over the unlit diffuser as strongly as the light is bright, so
// a dim light looks dim rather than darker than no light at all.
struct LightLook {
    ChannelBytes hue;
    double strength = 0;   // 0 .. 1: the brightest channel / 255
};
LightLook LookOf(ChannelBytes light);
// The colour that makes on a diffuser of colour `unlit`: unlit * (1 - strength) + light.
ChannelBytes OnDiffuser(ChannelBytes light, ChannelBytes unlit);

// The controller's elements at one moment.
struct KaduLightsFrame {
    std::vector<ChannelBytes> elements;   // by element number; black: dark
    bool moving = false;                  // a lit element will change without a new record
    uint32_t nextChangeMs = 0;            // when moving: wait this long before drawing again
};

KaduLightsFrame LightsAt(const SimLightingSnapshot& lights, uint64_t timeMs);
