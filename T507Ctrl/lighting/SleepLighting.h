#pragma once

#include "base/Pauses.h"
#include "link/HandleConfig.h"

#include <optional>
#include <vector>

class DeviceManager;
class LightingSession;

// Lights that sleep with the PC: what the controller shows is remembered and every
// light switched off with the session's all-off; afterwards exactly that comes back.
// A location the owner had switched off is never lit. Runs on the thread of the session.
class SleepLighting {
public:
    SleepLighting(LightingSession& session, DeviceManager& devices, Pauses& pauses);

    // Remembers what is lit and switches everything off. While already asleep (a second
    // notice of a burst, a sleep during a restore that has not run yet) the first memory
    // stays and nothing is sent. False when no controller is ready: nothing is sent or
    // remembered then.
    bool LightsOut();

    // Brings back what was remembered, then forgets it. True when there was nothing to
    // restore or the controller took all of it; false (the memory kept) when no
    // controller is ready or a command failed.
    bool Restore();

    bool Asleep() const { return remembered_.has_value(); }
    const std::vector<HandleConfig>& Remembered() const { return *remembered_; }
    // Memory kept elsewhere between two runs (the command line's file).
    void Remember(std::vector<HandleConfig> records) { remembered_ = std::move(records); }
    // The owner took over the lights: nothing is restored.
    void Forget() { remembered_.reset(); }

    // Mode, timing, parameter, brightness and colour: the look of a lit location.
    static bool SameLook(const HandleConfig& a, const HandleConfig& b);

private:
    bool ControllerReady() const;
    bool RestoreLocation(uint16_t location, const HandleConfig& saved);
    bool SwitchOff(uint16_t location);
    bool Matches(const std::vector<HandleConfig>& saved) const;

    LightingSession& session_;
    DeviceManager& devices_;
    Pauses& pauses_;
    std::optional<std::vector<HandleConfig>> remembered_;
};
