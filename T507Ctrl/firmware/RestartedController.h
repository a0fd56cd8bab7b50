#pragma once

class DeviceManager;

// What a controller runs once it is back from the restart that ends an update.
enum class RestartedController {
    kNotBack,       // not on the bus (yet)
    kNoAnswer,      // there, but its information or version could not be read
    kUpgradeCode,   // back in its boot loader: the new firmware does not run
    kRunning,       // runs its firmware and answers with its information and version
};

// Connects to the controller if need be and reads its information and version afresh.
RestartedController CheckRestartedController(DeviceManager& devices);
