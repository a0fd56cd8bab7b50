#include "firmware/RestartedController.h"

#include "link/ControllerLink.h"
#include "link/DeviceManager.h"

RestartedController CheckRestartedController(DeviceManager& devices)
{
    ControllerLink* link = devices.Controller();
    if (link == nullptr) return RestartedController::kNotBack;
    if (devices.IsConnected() == 0) {
        // Back under a new path, and perhaps with another serial string than before.
        devices.RefreshNames();
        devices.Connect(devices.SelectedIndex());
    }
    if (devices.IsConnected() == 0) return RestartedController::kNotBack;

    DeviceInfo& info = link->Info();
    info.Reset();
    if (link->ReadDeviceInfo() == 0) {
        devices.Disconnect();   // the next look starts from a fresh open
        return RestartedController::kNoAnswer;
    }
    if (info.InUpgradeMode()) return RestartedController::kUpgradeCode;
    if (link->ReadVersion() == 0) {
        devices.Disconnect();
        return RestartedController::kNoAnswer;
    }
    return RestartedController::kRunning;
}
