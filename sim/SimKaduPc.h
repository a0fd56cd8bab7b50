#pragma once

#include "sim/SimClock.h"
#include "sim/SimGpu.h"
#include "sim/SimHidBus.h"
#include "sim/SimLightingController.h"
#include "sim/SimSensorPorts.h"

#include <cstdint>
#include <filesystem>
#include <vector>

// The simulated Kadu PC that the demo and `lumivar --simulate` run on: the lighting
// controller on a HID bus, its fan, CPU and GPU sensors, all in real time. The
// controller keeps its lighting in a state file from one run to the next, as a real
// controller keeps its configuration.
class SimKaduPc {
public:
    // Starts from the lighting saved in the state file; a missing or damaged file gives
    // the factory state.
    explicit SimKaduPc(std::filesystem::path stateFile);

    const std::filesystem::path& StateFile() const { return stateFile_; }
    // The controller's lighting as the state file keeps it.
    std::vector<uint8_t> Snapshot() const { return controller.SaveSnapshot(); }
    // Writes the snapshot to the state file through a new file renamed into place;
    // false when it could not be written.
    bool Save() const;

    SimClock clock;
    SimLightingController controller{clock};
    SimHidBus bus{clock};
    SimSensorPorts ports;
    SimGpu gpu;

private:
    const std::filesystem::path stateFile_;
};
