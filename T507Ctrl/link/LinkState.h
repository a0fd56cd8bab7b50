#pragma once

#include <cstdint>

// What the main window's link to the controller is doing. Its timers and the panel's
// connection step act on the controller only when it is ready or has no device.
enum class LinkState : int32_t {
    kBetweenUpdateAndReconnect = 0,   // a firmware dialog closed; the link is being dropped
    kFirmwareDialog = 1,              // the firmware dialog holds the link
    kReady = 2,
    kNoDevice = 3,
};
