#pragma once

#include "win32/AppState.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <set>
#include <string>

// The start-up timeline of the bench build of T507CtrlDemo.exe: each step's time since the
// process was created, once per step, appended to the file LUMIVAR_TIMELINE names
// (stderr without it). Hooks only the hardware callbacks the
// program already calls on its way to the first idle loop (which the probe reports).
namespace startup_timeline {

inline double MillisecondsSinceProcessCreation()
{
    FILETIME created{}, exited{}, kernel{}, user{}, now{};
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    ::GetSystemTimePreciseAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(now) - ticks(created)) / 10000.0;
}

// The working set in MB (under Wine: the resident set of the Unix process).
inline double WorkingSetMb()
{
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory)) return 0;
    return static_cast<double>(memory.WorkingSetSize) / (1024.0 * 1024.0);
}

inline void Mark(const char* step)
{
    static std::set<std::string> marked;
    if (!marked.insert(step).second) return;
    const double ms = MillisecondsSinceProcessCreation();
    const double workingSet = WorkingSetMb();
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"LUMIVAR_TIMELINE", path, MAX_PATH);
    std::FILE* out = length > 0 && length < MAX_PATH ? _wfopen(path, L"a") : nullptr;
    std::fprintf(out != nullptr ? out : stderr,
                 "timeline %8.1f ms  working set %5.1f MB  %s\n", ms, workingSet, step);
    if (out != nullptr) std::fclose(out);
}

inline void Attach(Hardware& hardware)
{
    Mark("wWinMain");
    hardware.measureScreen = [inner = hardware.measureScreen] {
        Mark("single instance, common controls, settings, GDI+, ports ready");
        return inner();
    };
    hardware.windowDpi = [inner = hardware.windowDpi](HWND window) {
        Mark("main window created, controls subclassed (before layout)");
        return inner(window);
    };
    hardware.mainWindowOpened = [inner = hardware.mainWindowOpened](HWND window) {
        Mark("layout done, pictures loaded, connect timer armed");
        if (inner) inner(window);
        Mark("simulated Kadu window beside it");
    };
}

}  // namespace startup_timeline
