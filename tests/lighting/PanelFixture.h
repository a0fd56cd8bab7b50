#pragma once

#include "lighting/LightingPanel.h"
#include "link/ControllerLink.h"
#include "link/DeviceManager.h"
#include "sim/MemorySettingsStore.h"
#include "sim/RecordingPauses.h"
#include "sim/SimHidBus.h"
#include "sim/SimLightingController.h"
#include "sim/SimRequestWindows.h"
#include "sim/SimTraceSink.h"
#include "support/StoredColors.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace paneltest {

using Bytes = std::vector<uint8_t>;

// Plain models of the window's controls, with the rules of the real ones.
class FakeButton final : public PanelButton {
public:
    int32_t ButtonState() const override { return state; }
    bool DisabledFlag() const override { return disabledFlag; }
    void SetButtonState(int32_t s) override
    {
        state = (s == 1 && !hasSelectedImage) ? 0 : s;
        disabledFlag = s == 2;
    }
    void SetDisabledFlag(bool disabled) override { disabledFlag = disabled; }
    void EnableControl(bool enable) override { enabled = enable; }

    int32_t state = 0;
    bool disabledFlag = false;
    bool enabled = true;
    bool hasSelectedImage = true;
};

class FakeLevel final : public PanelLevel {
public:
    int32_t Level() const override { return level; }
    void SetLevel(int32_t l) override { level = l; }
    int32_t LevelCount() const override { return 8; }
    void ShowLevel() override
    {
        if (level < 1 || level > 8) level = 0;
        shown = level;
    }
    void EnableControl(bool enable) override { enabled = enable; }

    int32_t level = 0;
    int32_t shown = -1;
    bool enabled = true;
};

class FakePlate final : public PanelPlate {
public:
    ColorPlateState& State() override { return state; }
    void Redraw() override
    {
        ++redraws;
        state.PictureDrawn();
    }

    ColorPlateState state;
    int redraws = 0;
};

class FakeHost final : public PanelHost {
public:
    void SetVersionText(const std::wstring& text) override { version = text; }
    void ShowDeviceNotFound(bool show) override { deviceNotFound = show; }
    void ShowUpdateNeeded() override { updateNeeded = true; }
    void ScheduleApply() override { ++applyScheduled; }

    std::wstring version = L"(unset)";
    bool deviceNotFound = false;
    bool updateNeeded = false;
    int applyScheduled = 0;
};

// The lighting panel with its controls, over the whole link and one simulated controller.
class PanelStack : public ::testing::Test {
protected:
    explicit PanelStack(SimControllerState state = SimControllerState::Configured(), SimControllerTimings timings = {})
        : controller(clock, std::move(state), {}, timings)
    {
        bus.Attach(controller);
        manager.Setup(&window, table, 1);
        for (auto& b : modes) controls.modeButtons.push_back(&b);
        for (auto& b : locations) controls.locationButtons.push_back(&b);
        for (auto& l : levels) controls.levelControls.push_back(&l);
        controls.locationGroups = {{&groups[0], &groups[1]}, {&groups[2], &groups[3]}};
        controls.allOn = &allOn;
        controls.allOff = &allOff;
        controls.plate = &plate;
        panel.SetControls(controls);
    }

    // Connects and reads as timer 1 does, then forgets what that exchanged.
    void Connect()
    {
        LinkState linkState = LinkState::kReady;
        panel.ConnectAndRead(linkState);
        ASSERT_EQ(linkState, LinkState::kReady);
        Forget();
    }

    // What a firmware update does first: the controller restarts into its upgrade code,
    // and is back there once its restart is over.
    void SendIntoUpgradeCode()
    {
        manager.Connect(0);
        const uint8_t upgrade[] = {0x00, 0x10};
        manager.Controller()->Send(0x02, upgrade, 2);
        manager.Disconnect();
        clock.Advance(5000);
    }

    // A download that began and never finished: the firmware is erased, and the boot
    // loader is all that runs, however often it is restarted.
    void CutAnUpdateShort()
    {
        SendIntoUpgradeCode();
        manager.Connect(0);
        const uint8_t key = 0x10;
        manager.Controller()->Send(0x82, &key, 1);   // begin download: the firmware is erased
        manager.Disconnect();
        ASSERT_FALSE(controller.ApplicationValid());
        Forget();
    }

    void Forget()
    {
        controller.ForgetReceived();
        pauses.Forget();
        trace.Forget();
    }

    // The set commands the controller received, as (command, payload).
    std::vector<std::pair<uint8_t, Bytes>> Sets() const
    {
        std::vector<std::pair<uint8_t, Bytes>> out;
        for (const SimReceivedFrame& f : controller.ReceivedFrames()) {
            if (f.access == 0) out.emplace_back(f.command, f.payload);
        }
        return out;
    }

    std::wstring Stored(uint8_t location, const wchar_t* key) const
    {
        return storedcolors::Stored(settings, location, key);
    }

    void StoreColor(uint8_t location, const wchar_t* r, const wchar_t* g, const wchar_t* b)
    {
        storedcolors::Store(settings, location, r, g, b);
    }

    SimTraceSink trace;
    SimClock clock;
    SimLightingController controller;
    SimHidBus bus{clock};
    DirectRequestWindow window;
    DeviceEntry table[1] = {{0x04D9, 0x8008, 0}};
    RecordingPauses pauses{&clock};
    DeviceManager manager{bus, pauses};
    MemorySettingsStore settings;
    FakeHost host;
    LightingPanel panel{manager, settings, pauses, host};

    std::array<FakeButton, 7> modes;
    std::array<FakeButton, 2> locations;
    std::array<FakeButton, 4> groups;
    FakeButton allOn, allOff;
    std::array<FakeLevel, 2> levels;
    FakePlate plate;
    PanelControls controls;
};

}  // namespace paneltest
