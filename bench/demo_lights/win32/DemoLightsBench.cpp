/*
 * Measures what the lights window costs while a simulated controller, following real time, runs a
 * breathing logo and a rainbow strip. The window is attached to a popup owner and fed through a
 * simulated HID bus. The benchmark first times 200 forced synchronous redraws for one frame's
 * cost. It then counts paints and process CPU over five seconds of animation. Finally it swaps
 * both records for mode 0, pushes them to the controller, refreshes the window, and repeats the
 * count for the run it labels static.
 */
#include "demo/win32/KaduWindowSwitch.h"
#include "sim/SimHidBus.h"
#include "ui/win32/GdiPlusSession.h"

#include <windows.h>

#include <cstdio>

namespace {

// Packs an 11-byte record: mode, a zero, both timings big-endian, then fixed bytes. For example,
// timing1 48000 (0xBB80) becomes 0xBB, 0x80.
SimLocationRecord Effect(uint8_t mode, uint16_t timing1, uint16_t timing2, std::vector<uint8_t> mask)
{
    SimLocationRecord r;
    r.record = {mode, 0, static_cast<uint8_t>(timing1 >> 8), static_cast<uint8_t>(timing1 & 0xFF),
                static_cast<uint8_t>(timing2 >> 8), static_cast<uint8_t>(timing2 & 0xFF), 0x80, 0, 0, 255, 255};
    r.mask = std::move(mask);
    return r;
}

double ProcessCpuMs()
{
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    // FILETIME counts 100 ns units in two 32-bit halves; the high half times 2^32 plus the low
    // half, divided by 10^4, gives milliseconds.
    const auto ms = [](FILETIME t) { return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e4; };
    return ms(kernel) + ms(user);
}

// Runs the message loop for `ms` and counts the window's paints.
int PumpFor(DWORD ms, HWND window)
{
    int paints = 0;
    const ULONGLONG end = ::GetTickCount64() + ms;
    while (::GetTickCount64() < end) {
        MSG message;
        // A 20 ms timeout returns to the deadline check, so a pump can run up to about 20 ms past
        // `ms`.
        if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT) != WAIT_OBJECT_0) continue;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.hwnd == window && message.message == WM_PAINT) ++paints;
            ::DispatchMessageW(&message);
        }
    }
    return paints;
}

}  // namespace

int wmain()
{
    GdiPlusSession graphics;
    SimClock clock;
    clock.FollowRealTime();
    SimControllerState state = SimControllerState::Configured();
    state.locations[0][0] = Effect(1, 48000, 20, {0x00, 0x04});   // the logo breathes
    state.locations[0][1] = Effect(6, 4800, 1, {0xFF, 0x03});      // a rainbow runs round the strip
    SimLightingController controller(clock, state);
    SimHidBus bus(clock);
    bus.Attach(controller);
    WatchedHidServices hid(bus);
    KaduWindowSwitch lights(controller, clock, hid);
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr,
                                   nullptr, nullptr);
    lights.Attach(owner);
    HWND window = lights.Lights().Handle();
    // Handles the messages from creation and the first paints before anything is timed.
    PumpFor(500, window);

    constexpr int kFrames = 200;
    LARGE_INTEGER frequency, start, stop;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    // With RDW_UPDATENOW each call paints before returning, so the span covers 200 whole paints,
    // divided by the counter frequency and kFrames.
    for (int i = 0; i < kFrames; ++i) ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ::QueryPerformanceCounter(&stop);
    std::printf("one frame (breathing logo, rainbow strip): %.2f ms\n",
                1000.0 * static_cast<double>(stop.QuadPart - start.QuadPart) / frequency.QuadPart / kFrames);

    constexpr DWORD kRunMs = 5000;
    double cpu = ProcessCpuMs();
    int paints = PumpFor(kRunMs, window);
    // Percent of one core is the CPU milliseconds spent over the 5000 ms run; for example, 250 ms
    // of CPU gives 5 %.
    std::printf("animating: %.1f frames/s, %.1f %% of one core\n", paints * 1000.0 / kRunMs,
                100.0 * (ProcessCpuMs() - cpu) / kRunMs);

    state.locations[0][0] = Effect(0, 48000, 0, {0x00, 0x04});
    state.locations[0][1] = Effect(0, 48000, 0, {0xFF, 0x03});
    controller.SetState(state);
    lights.Lights().Refresh();
    // Drains the paints caused by the refresh so they are not counted in the run labelled static.
    PumpFor(200, window);
    cpu = ProcessCpuMs();
    paints = PumpFor(kRunMs, window);
    std::printf("static: %d paints in %lu ms, %.1f %% of one core\n", paints, kRunMs,
                100.0 * (ProcessCpuMs() - cpu) / kRunMs);
    ::DestroyWindow(owner);
    return 0;
}
