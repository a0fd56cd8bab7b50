#include <windows.h>

// Holds Wine's desktop process open between the measured programs, so that none of
// them pays for starting it: a hidden window, kept until standard input ends.
//   bench_desktop_keeper < pipe
int wmain()
{
    HWND window = ::CreateWindowExW(0, L"STATIC", L"desktop keeper", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    char buffer[64];
    DWORD read = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read != 0) {
    }
    if (window != nullptr) ::DestroyWindow(window);
    return 0;
}
