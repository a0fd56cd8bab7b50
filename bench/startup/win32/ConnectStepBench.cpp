#include "base/win32/SystemPauses.h"
#include "link/ControllerProtocol.h"
#include "link/DeviceManager.h"
#include "link/win32/Win32HidServices.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The program's connection step on this machine's own HID stack: the device manager
// set up on the program's device table, its names refreshed and the first device
// connected, as the main window's connect timer does. Prints the median of N steps.
//   bench_connect_step [runs]
int wmain(int argc, wchar_t** argv)
{
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 9;
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    int connected = 0;
    for (int run = 0; run < runs; ++run) {
        Win32HidServices hid;
        SystemPauses pauses;
        DeviceManager manager(hid, pauses);
        DeviceEntry table[1] = {{kControllerVendorId, kControllerProductId, 0}};
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        manager.Setup(nullptr, table, 1);
        manager.RefreshNames();
        connected = manager.Connect(0);
        ::QueryPerformanceCounter(&end);
        times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
    }
    std::sort(times.begin(), times.end());
    std::printf("connect_ms=%.2f min_ms=%.2f max_ms=%.2f runs=%d controller=%s\n", times[times.size() / 2],
                times.front(), times.back(), runs, connected != 0 ? "connected" : "none");
    return 0;
}
