#pragma once

#include "base/Pauses.h"
#include "base/SettingsStore.h"
#include "lighting/Color.h"
#include "lighting/FullBrightnessColors.h"
#include "lighting/LightingModes.h"
#include "link/HandleConfig.h"

#include <cstdint>
#include <string>
#include <vector>

class ControllerLink;
class DeviceManager;

// Whatever shows a session (the main window's panel): told when the records were read
// again and when a location was selected, whoever asked for it.
class LightingView {
public:
    virtual ~LightingView() = default;
    virtual void Reloaded() = 0;
    virtual void LocationSelected(uint8_t location) = 0;
};

// The lighting of the PC as the owner edits it, without a screen: a copy of every
// location's record, the stored full-brightness colours, the selected location and the
// changes not yet sent. Apply sends the pending changes with the pauses the controller
// needs between commands; the connection step reads a controller and sets a new one
// up. Used by the main window's panel and by the Linux command, on one thread.
class LightingSession {
public:
    static constexpr uint32_t kStepPauseMs = 200;
    static constexpr uint32_t kSwitchPauseMs = 100;

    // What the connection step found.
    enum class Reading {
        kRunning,        // a running controller, read; FinishConnection follows
        kNoController,   // none, none that answered in time, or not back from a restart
        kUpdateNeeded,   // only its boot loader runs: nothing to light until an update
    };

    LightingSession(DeviceManager& devices, SettingsStore& settings, Pauses& pauses);

    void SetView(LightingView* view) { view_ = view; }

    // --- connection ---
    // Connects when ready (disconnects otherwise) and reads the controller, up to what
    // would change it. A controller left in its upgrade code is restarted into its
    // firmware, unless an update is known to have been cut short, and only once until it
    // is seen running again. The reading has a time limit; a controller that overruns it
    // counts as not answering.
    Reading ReadController(bool ready);
    // Sets a never set-up controller to the defaults, locks 2D mode and selects location 0.
    void FinishConnection();
    // The last connection step read the version and the tables whole.
    bool StateRead() const { return versionRead_ && tablesReported_; }
    // The last connection step restarted the controller out of its upgrade code, and it
    // has not been seen running since.
    bool RestartSent() const { return restartSent_; }
    // An update began writing the controller and did not end with the controller
    // running its firmware: a restart would only bring back its boot loader.
    void SetUpdateIncomplete(bool incomplete) { updateIncomplete_ = incomplete; }
    bool UpdateNeeded() const { return updateNeeded_; }
    // The last connection ran out of time.
    bool Unanswered() const { return unanswered_; }
    // The controller's version text; empty when it did not come whole.
    std::string VersionText() const;

    // --- state ---
    // Takes the link's copy of the records again (changes not sent are lost; pending
    // kinds stay). With every light on and a location selected, the stored colours are
    // loaded the first time, missing ones derived from the records and stored.
    void Reload();
    const std::vector<HandleConfig>& Records() const { return records_; }
    // Every record's light on (also with no records).
    bool AllOn() const;
    // Mode, level and colour can be changed: every light on and a location selected.
    bool Editable() const { return selected_ < records_.size() && AllOn(); }
    uint8_t Selected() const { return selected_; }
    // The selected location's record while it is 0 or 1, else none.
    const HandleConfig* SelectedRecord() const;
    // The selected location's brightness byte / 255; 0 while none is selected.
    double SelectedBrightness() const;
    // The level a location is shown at: the timing of the level-driven modes and the
    // scaling of a full-brightness colour follow it. Every reload sets it from the
    // brightness bytes (0 for all while nothing can be edited); a picked level sets it.
    int32_t Level(uint8_t location) const;
    // For a view whose level control holds a level of its own.
    void SetShownLevel(uint8_t location, int32_t level);
    const std::vector<uint32_t>& FullColors() const { return fullColors_; }
    // A location's full-brightness colour word; preset 1 when none is known.
    uint32_t FullColor(uint8_t location) const;
    const PendingChanges& Pending() const { return pending_; }

    // --- the owner's changes: each true when a change now waits for Apply ---
    // Drops the pending changes (they belong to the location selected before).
    void Select(uint8_t location);
    bool SwitchAll(bool on);
    bool SwitchSelected(bool on);
    bool PickMode(int32_t mode);
    bool PickLevel(int32_t level);
    // A colour picked at some brightness: stored at full brightness, sent as picked.
    bool PickColor(ChannelBytes color);
    // A colour at full brightness (a preset, a named colour): stored as it is and sent at
    // the selected location's level.
    bool PickFullColor(ChannelBytes fullColor);

    // Sends the pending changes in the order they came, each followed by a step pause,
    // then reloads. Nothing goes to a boot loader: false then, the changes dropped.
    bool Apply();
    // Both locations lit, static blue at full brightness; the stored colours follow and
    // location 0 is selected. The result of the last command (0 without a controller or
    // when a command failed; what was sent stays).
    int32_t ResetToDefault();
    // With every light on, picks each location's stored colour again and applies it, one
    // location after the other. True when the controller took each (and with lights off,
    // when nothing is sent).
    bool ApplyStoredColors();

private:
    ControllerLink* Link() const;
    bool OneLocationSelected() const;
    HandleConfig* EditedRecord();
    bool AddChange(ChangeKind kind);
    void LoadFullColors();
    uint32_t FullColorOf(uint8_t location);
    void StoreFullColor(uint8_t location, uint32_t colorWord);

    void RunStep(ChangeKind kind);
    void SendOnOff();
    void SendBrightness();
    void SendMode();
    void SendColor();
    int32_t ResetLocation(ControllerLink& link, uint16_t location);

    DeviceManager& devices_;
    FullBrightnessColors fullBrightness_;
    Pauses& pauses_;
    LightingView* view_ = nullptr;

    bool updateIncomplete_ = false;
    bool updateNeeded_ = false;
    bool restartSent_ = false;
    bool versionRead_ = false;
    bool tablesReported_ = false;
    bool unanswered_ = false;

    std::vector<HandleConfig> records_;
    std::vector<int32_t> levels_;
    std::vector<uint32_t> fullColors_;
    uint8_t selected_ = kNoLocation;
    PendingChanges pending_;
};
