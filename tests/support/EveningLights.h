#pragma once

#include "lighting/LightingModes.h"
#include "sim/SimLightingController.h"

// A controller as an owner leaves it in the evening: the logo breathing green at level
// 5, the edge strip switched off (static blue at full brightness underneath).
inline SimControllerState EveningLights()
{
    SimControllerState state = SimControllerState::Configured();
    const ModeEffect breathe = EffectForMode(1, 5);
    state.locations[0][0].record = {0x01,
                                    0x00,
                                    static_cast<uint8_t>(breathe.timing1 >> 8),
                                    static_cast<uint8_t>(breathe.timing1 & 0xFF),
                                    static_cast<uint8_t>(breathe.timing2 >> 8),
                                    static_cast<uint8_t>(breathe.timing2 & 0xFF),
                                    0x80,
                                    0x00,
                                    0x9F,
                                    0x00,
                                    0x9F};
    state.locations[0][1].record[6] = 0x00;
    return state;
}
