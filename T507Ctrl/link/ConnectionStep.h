#pragma once

#include "link/DeviceManager.h"

#include <cstdint>

// One connection step (connect, device information, version, tables) under a time
// limit for the whole of it, for as long as the object lives. A device that answers
// each piece of a long table just before the read time-out would otherwise hold the
// step, and the thread it runs on, for hours.
class ConnectionStep {
public:
    // Ample for a real controller: its whole step takes well under a second.
    static constexpr uint32_t kBudgetMs = 10000;

    explicit ConnectionStep(DeviceManager& devices, uint32_t budgetMs = kBudgetMs) : devices_(devices)
    {
        devices_.BeginStep(budgetMs);
    }
    ~ConnectionStep() { devices_.EndStep(); }
    ConnectionStep(const ConnectionStep&) = delete;
    ConnectionStep& operator=(const ConnectionStep&) = delete;

    // The time ran out: what was read may be incomplete, and the controller counts as
    // not answering.
    bool Overrun() { return devices_.StepOverrun(); }

private:
    DeviceManager& devices_;
};
