// usb_window_probe: what a top-level window shows, for the real-USB rig's checks of the
// shipped program from the outside (the program is not changed for it).
//   usb_window_probe TITLE CONTROL_ID [visible|hidden|text=TEXT|not-text=TEXT [SECONDS]]
// Prints "visible=0|1 text=..." of the control in the first window with that title.
// With a condition, waits up to SECONDS (default 0) for it; exit 0 when it holds, 1 when
// not, 2 when there is no such window or control.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Seen {
    bool found = false;
    bool visible = false;
    std::wstring text;
};

Seen Look(const wchar_t* title, int control)
{
    Seen seen;
    HWND window = ::FindWindowW(nullptr, title);
    if (window == nullptr) return seen;
    HWND item = ::GetDlgItem(window, control);
    if (item == nullptr) return seen;
    seen.found = true;
    seen.visible = ::IsWindowVisible(item) != FALSE;
    wchar_t buffer[512] = {};
    ::GetWindowTextW(item, buffer, 511);
    seen.text = buffer;
    return seen;
}

bool Holds(const Seen& seen, const std::wstring& condition)
{
    if (!seen.found) return false;
    if (condition == L"visible") return seen.visible;
    if (condition == L"hidden") return !seen.visible;
    if (condition.rfind(L"text=", 0) == 0) return seen.visible && seen.text == condition.substr(5);
    if (condition.rfind(L"not-text=", 0) == 0) return !seen.visible || seen.text != condition.substr(9);
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fputs("usage: usb_window_probe TITLE CONTROL_ID [CONDITION [SECONDS]]\n", stderr);
        return 2;
    }
    const int control = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    const std::wstring condition = argc > 3 ? argv[3] : L"";
    const double seconds = argc > 4 ? std::wcstod(argv[4], nullptr) : 0;
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    Seen seen = Look(argv[1], control);
    while (!condition.empty() && !Holds(seen, condition) && ::GetTickCount64() < deadline) {
        ::Sleep(100);
        seen = Look(argv[1], control);
    }
    if (!seen.found) {
        std::printf("no window \"%ls\" with control %d\n", argv[1], control);
        return 2;
    }
    // Narrow UTF-8 for the shell.
    char text[1536] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, seen.text.c_str(), -1, text, sizeof text - 1, nullptr, nullptr);
    std::printf("visible=%d text=%s\n", seen.visible ? 1 : 0, text);
    return condition.empty() || Holds(seen, condition) ? 0 : 1;
}
