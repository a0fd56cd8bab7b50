#include "base/win32/SystemPauses.h"
#include "demo/WatchedHidServices.h"
#include "demo/win32/KaduWindowSwitch.h"
#include "link/DebugTrace.h"
#include "link/win32/DebuggerTraceSink.h"
#include "sim/SimKaduPc.h"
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

    SimKaduPc pc(DirectoryOf(ExecutablePath()) + L"simulated-controller.bin");
    WatchedHidServices hid(pc.bus);
    KaduWindowSwitch lights(pc.controller, pc.clock, hid);
    SystemPauses pauses;
    Hardware hardware{hid, pc.ports, pc.gpu, pauses, MeasureDesktop, WindowDpi,
                      [&lights](HWND window) { lights.Attach(window); }, {}};
#ifdef LUMIVAR_STARTUP_TIMELINE
    startup_timeline::Attach(hardware);
#endif

    CT507CtrlApp app(instance);
    const int exitCode = app.Run(hardware);
    pc.Save();
    InstallTraceSink(nullptr);
    return exitCode;
}
