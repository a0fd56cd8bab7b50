#pragma once

#include "base/Pauses.h"
#include "base/SettingsStore.h"
#include "lighting/Color.h"
#include "lighting/LightingSession.h"
#include "lighting/PanelControls.h"
#include "link/HandleConfig.h"
#include "link/LinkState.h"

#include <cstdint>
#include <vector>

class DeviceManager;

// The lighting panel of the main window: shows its lighting session on the panel's
// controls and hands the clicks on them to the session. Runs on the user-interface
// thread.
class LightingPanel final : private LightingView {
public:
    static constexpr uint32_t kStepPauseMs = LightingSession::kStepPauseMs;
    static constexpr uint32_t kSwitchPauseMs = LightingSession::kSwitchPauseMs;
    static constexpr int32_t kLinkReady = ::kLinkReady;
    static constexpr int32_t kLinkNoDevice = ::kLinkNoDevice;

    LightingPanel(DeviceManager& devices, SettingsStore& settings, Pauses& pauses, PanelHost& host);
    // The session tells this panel what changed: a copy would never be told.
    LightingPanel(const LightingPanel&) = delete;
    LightingPanel& operator=(const LightingPanel&) = delete;

    LightingSession& Session() { return session_; }

    // The controls of the current layout (rebuilt by every layout).
    void SetControls(const PanelControls& controls) { controls_ = controls; }

    // Connects when the link is ready, reads the controller and shows it; without a
    // controller the link state becomes "no device". Shows the status text unless ready,
    // and in its place that an update is needed for a controller that runs only its
    // boot loader (the link stays ready for the update).
    void ConnectAndRead(int32_t& linkState);
    bool RestartSent() const { return session_.RestartSent(); }
    void SetUpdateIncomplete(bool incomplete) { session_.SetUpdateIncomplete(incomplete); }
    bool UpdateNeeded() const { return session_.UpdateNeeded(); }
    bool Unanswered() const { return session_.Unanswered(); }
    // Shows the link's copy of the records.
    void Refresh() { session_.Reload(); }

    // --- user actions ---
    void SelectMode(int32_t mode);
    void SelectLocation(uint8_t location) { session_.Select(location); }
    void SwitchAll(bool on);
    void SwitchSelected(bool on);
    void LevelPicked();
    void ColorPicked(ChannelBytes color);
    void PlateClicked();
    // A colour chosen at full brightness: stored as it is and sent at the selected
    // location's level.
    void FullColorChosen(ChannelBytes fullColor);
    // Sends the pending changes in the order they came, then shows what the controller took.
    void Apply();
    // Both locations lit, static blue at full brightness; the stored colours follow.
    int32_t ResetToDefault() { return session_.ResetToDefault(); }

    uint8_t SelectedLocation() const { return session_.Selected(); }
    // The value the custom colour dialog picks at.
    double SelectedBrightness() const { return session_.SelectedBrightness(); }
    const std::vector<HandleConfig>& Configurations() const { return session_.Records(); }
    const std::vector<uint32_t>& FullColors() const { return session_.FullColors(); }
    const PendingChanges& Pending() const { return session_.Pending(); }

private:
    // LightingView
    void Reloaded() override;
    void LocationSelected(uint8_t location) override;

    int32_t LevelOf(uint8_t location) const;
    void ShareShownLevel();
    void Changed(bool pending);
    void ApplyModeRuleToPlate(int32_t mode);
    void ShowVersion();
    void ShowModeButtons(int32_t selectedMode);
    void SetToggleStates(PanelButton* selected, PanelButton* other);
    void ShowEditable();
    void ShowLocked();

    LightingSession session_;
    PanelHost& host_;
    PanelControls controls_;
};
