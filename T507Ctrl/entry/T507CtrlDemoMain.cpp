#include "base/win32/SystemPauses.h"
#include "demo/WatchedHidServices.h"
#include "demo/win32/KaduWindowSwitch.h"
#include "link/DebugTrace.h"
#include "link/win32/DebuggerTraceSink.h"
#include "sim/SimControllerFile.h"
#include "sim/SimGpu.h"
#include "sim/SimHidBus.h"
#include "sim/SimLightingController.h"
#include "sim/SimSensorPorts.h"
#include "win32/AppEnvironment.h"
#include "win32/T507CtrlApp.h"

#include <windows.h>

#ifdef LUMIVAR_STARTUP_TIMELINE
#include "StartupTimeline.h"   // the bench build only: bench/startup/timeline
#endif

// The lighting utility on a simulated Kadu: a lighting controller on a simulated HID
// bus, simulated fan, CPU and GPU sensors. The controller keeps its lighting in a file
// beside the program from one run to the next. Beside the main window, a window shows
// the PC's lights as the simulated controller lights them.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    DebuggerTraceSink trace;
    InstallTraceSink(&trace);

    const std::wstring stateFile = DirectoryOf(ExecutablePath()) + L"simulated-controller.bin";
    SimClock clock;
    clock.FollowRealTime();
    SimLightingController controller(clock);
    LoadControllerState(controller, stateFile);
    SimHidBus bus(clock);
    bus.Attach(controller);
    WatchedHidServices hid(bus);
    KaduWindowSwitch lights(controller, clock, hid);
    SimSensorPorts ports;
    SimGpu gpu;
    SystemPauses pauses;
    Hardware hardware{hid, ports, gpu, pauses, MeasureDesktop, WindowDpi,
                      [&lights](HWND window) { lights.Attach(window); }, {}};
#ifdef LUMIVAR_STARTUP_TIMELINE
    startup_timeline::Attach(hardware);
#endif

    CT507CtrlApp app(instance);
    const int exitCode = app.Run(hardware);
    SaveControllerState(controller, stateFile);
    InstallTraceSink(nullptr);
    return exitCode;
}
