#pragma once

#include "linux/UniqueFd.h"
#include "sim/SimLightingController.h"

#include <atomic>
#include <filesystem>
#include <string>

// Serves the device side of a USB HID gadget function (/dev/hidgN) from a simulated
// controller, so that a real kernel enumerates it and a real host stack talks to it.
// Output reports the host writes go to the controller; its input reports leave when
// they are due and the host polls for them. When the controller leaves the bus (a
// restart), the gadget is unbound from its controller (UDC) and bound again when it
// returns; when someone else unbinds it (an unplug), the controller leaves the bus
// until the gadget is bound again, and the device side is opened anew.
//
// What the controller received and keeps is written for the checks outside: one line
// per received frame appended to the frame log, and a state file replaced whenever
// something changed (key=value lines), with each adopted firmware image beside it.
struct GadgetBridgeOptions {
    std::filesystem::path device;        // /dev/hidgN of the controller's function
    std::filesystem::path udcFile;       // the gadget's UDC file in configfs
    std::string udcName;                 // what binds it (dummy_udc.0)
    std::filesystem::path stateFile;     // key=value lines; the image as <stateFile>.image
    std::filesystem::path frameLog;      // one line per received frame
};

class GadgetBridge {
public:
    GadgetBridge(SimLightingController& controller, GadgetBridgeOptions options);

    // Runs until stop is set; false when the device side cannot be served at all.
    bool Run(const std::atomic<bool>& stop);

private:
    enum class Binding { kBound, kUnbound, kUnknown };

    Binding ReadBinding() const;
    bool WriteBinding(bool bind);
    void FollowBinding();
    void OpenDevice();
    void ServeReports();
    void SendDueReports();
    // Logs new frames; the state file is written when frames came or on a look around.
    void RecordProgress(bool lookAround);
    void WriteState();

    SimLightingController& controller_;
    const GadgetBridgeOptions options_;
    UniqueFd device_;
    SimLightingController::QueueId queue_ = 0;
    uint64_t queueEpoch_ = 0;
    bool unpluggedOutside_ = false;    // unbound by someone else: the controller is away
    bool unboundByUs_ = false;         // unbound for the controller's own restart
    size_t framesLogged_ = 0;
    int upgradesSaved_ = 0;
    std::string lastState_;
};
