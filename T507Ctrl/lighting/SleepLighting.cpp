#include "lighting/SleepLighting.h"

#include "lighting/LightingSession.h"
#include "link/ControllerLink.h"
#include "link/DeviceManager.h"

#include <algorithm>

namespace {

constexpr uint8_t kLookFields =
    ControllerLink::kEffectMode | ControllerLink::kEffectTiming | ControllerLink::kEffectParameter |
    ControllerLink::kEffectBrightness;

bool AnyOn(const std::vector<HandleConfig>& records)
{
    return std::any_of(records.begin(), records.end(), [](const HandleConfig& r) { return r.On(); });
}

bool AllOn(const std::vector<HandleConfig>& records)
{
    return std::all_of(records.begin(), records.end(), [](const HandleConfig& r) { return r.On(); });
}

}  // namespace

SleepLighting::SleepLighting(LightingSession& session, DeviceManager& devices, Pauses& pauses)
    : session_(session), devices_(devices), pauses_(pauses)
{
}

bool SleepLighting::SameLook(const HandleConfig& a, const HandleConfig& b)
{
    return a.mode == b.mode && a.effectParameter == b.effectParameter && a.timing1 == b.timing1 &&
           a.timing2 == b.timing2 && a.brightness == b.brightness && a.red == b.red && a.green == b.green &&
           a.blue == b.blue;
}

bool SleepLighting::ControllerReady() const
{
    // A boot loader takes no lighting commands.
    return devices_.IsConnected() != 0 && devices_.Controller() != nullptr && !session_.UpdateNeeded();
}

bool SleepLighting::LightsOut()
{
    if (Asleep()) return true;
    if (!ControllerReady()) return false;
    session_.Apply();   // a change still waiting belongs to what the owner chose
    remembered_ = session_.Records();
    if (!AnyOn(*remembered_)) return true;
    session_.SwitchAll(false);
    session_.Apply();
    return true;
}

bool SleepLighting::Restore()
{
    if (!Asleep()) return true;
    if (!ControllerReady()) return false;
    session_.Reload();   // the controller's records as the link holds them now
    const std::vector<HandleConfig> now = session_.Records();
    const std::vector<HandleConfig> saved = *remembered_;
    bool taken = now.size() >= saved.size();
    for (size_t i = 0; i < std::min(saved.size(), now.size()) && taken; ++i) {
        const auto location = static_cast<uint16_t>(i);
        if (saved[i].On()) taken = RestoreLocation(location, saved[i]);
        else if (now[i].On()) taken = SwitchOff(location);   // lit while asleep: dark as the owner left it
    }
    pauses_.Sleep(LightingSession::kStepPauseMs);
    taken = taken && Matches(saved);
    // Shown as the owner left it: with every light on, the first location selected.
    if (!saved.empty() && AllOn(saved)) {
        session_.Select(0);
    } else {
        session_.Reload();
    }
    if (!taken) return false;
    remembered_.reset();
    return true;
}

bool SleepLighting::SwitchOff(uint16_t location)
{
    ControllerLink& link = *devices_.Controller();
    for (int repeat = 0; repeat < 2; ++repeat) {
        if (link.SetOnOff(location, false) == 0) return false;
        pauses_.Sleep(LightingSession::kSwitchPauseMs);
    }
    return true;
}

// What the link holds of the controller's records is what was remembered.
bool SleepLighting::Matches(const std::vector<HandleConfig>& saved) const
{
    const DeviceInfo& info = devices_.Controller()->Info();
    for (size_t i = 0; i < saved.size(); ++i) {
        const HandleConfig* record = info.Configuration(i, 0);
        if (record == nullptr || record->On() != saved[i].On()) return false;
        if (saved[i].On() && !SameLook(*record, saved[i])) return false;
    }
    return true;
}

// The look first, while the location is still dark, then the light with the all-on's
// commands and pauses.
bool SleepLighting::RestoreLocation(uint16_t location, const HandleConfig& saved)
{
    ControllerLink& link = *devices_.Controller();
    const HandleConfig* current = link.Info().Configuration(location, 0);
    if (current == nullptr) return false;
    if (!SameLook(*current, saved)) {
        if (link.SetEffect(location, kLookFields, saved.mode, saved.timing1, saved.timing2, saved.effectParameter,
                           saved.brightness, false, false) == 0) {
            return false;
        }
        pauses_.Sleep(LightingSession::kStepPauseMs);
    }
    for (int repeat = 0; repeat < 2; ++repeat) {
        if (link.SetOnOff(location, true) == 0) return false;
        pauses_.Sleep(LightingSession::kSwitchPauseMs);
    }
    pauses_.Sleep(LightingSession::kSwitchPauseMs);
    return link.SetColor(location, saved.red, saved.green, saved.blue, true) != 0;
}
