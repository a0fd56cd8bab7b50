#pragma once

#include "lighting/PanelControls.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The lighting panel's controls without a window: they keep the state the panel gives
// them, with the rules of the window's controls, so the panel's logic runs unchanged.
class HeadlessButton final : public PanelButton {
public:
    int32_t ButtonState() const override { return state_; }
    bool DisabledFlag() const override { return disabled_; }
    void SetButtonState(int32_t state) override
    {
        state_ = state;
        disabled_ = state == 2;
    }
    void SetDisabledFlag(bool disabled) override { disabled_ = disabled; }
    void EnableControl(bool enable) override { enabled_ = enable; }
    bool Enabled() const { return enabled_; }

private:
    int32_t state_ = 0;
    bool disabled_ = false;
    bool enabled_ = true;
};

class HeadlessLevel final : public PanelLevel {
public:
    static constexpr int32_t kLevels = 8;
    int32_t Level() const override { return level_; }
    void SetLevel(int32_t level) override { level_ = level; }
    int32_t LevelCount() const override { return kLevels; }
    void ShowLevel() override
    {
        if (level_ < 1 || level_ > kLevels) level_ = 0;
    }
    void EnableControl(bool enable) override { enabled_ = enable; }

private:
    int32_t level_ = 0;
    bool enabled_ = true;
};

class HeadlessPlate final : public PanelPlate {
public:
    ColorPlateState& State() override { return state_; }
    void Redraw() override { state_.PictureDrawn(); }

private:
    ColorPlateState state_;
};

// Pending changes are applied by the command itself, right after its actions.
class HeadlessHost final : public PanelHost {
public:
    void SetVersionText(const std::wstring& text) override { version_ = text; }
    void ShowDeviceNotFound(bool show) override { deviceNotFound_ = show; }
    void ShowUpdateNeeded() override {}
    void ScheduleApply() override {}
    const std::wstring& VersionText() const { return version_; }

private:
    std::wstring version_;
    bool deviceNotFound_ = false;
};

// The full set of controls of the main window's panel.
struct HeadlessControls {
    std::array<HeadlessButton, 7> modes;
    std::array<HeadlessButton, 2> locations;
    std::array<HeadlessButton, 4> groups;   // on and off of each location
    HeadlessButton allOn;
    HeadlessButton allOff;
    std::array<HeadlessLevel, 2> levels;
    HeadlessPlate plate;

    PanelControls Controls()
    {
        PanelControls controls;
        for (auto& b : modes) controls.modeButtons.push_back(&b);
        for (auto& b : locations) controls.locationButtons.push_back(&b);
        for (auto& l : levels) controls.levelControls.push_back(&l);
        controls.locationGroups = {{&groups[0], &groups[1]}, {&groups[2], &groups[3]}};
        controls.allOn = &allOn;
        controls.allOff = &allOff;
        controls.plate = &plate;
        return controls;
    }
};
