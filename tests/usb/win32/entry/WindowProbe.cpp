// usb_window_probe: what a top-level window shows, for the real-USB rig's checks of the
// shipped program from the outside (the program is not changed for it).
//   usb_window_probe TITLE CONTROL_ID [visible|hidden|text=TEXT|not-text=TEXT [SECONDS]]
// Prints "visible=0|1 text=..." of the control in the first window with that title.
// With a condition, waits up to SECONDS (default 0) for it; exit 0 when it holds, 1 when
// not, 2 when there is no such window or control.
//   usb_window_probe --hid [PART [SECONDS]]
// Prints the HID interfaces Windows (here Wine) lists as present, one path a line; with
// PART, waits up to SECONDS for a path that contains it (exit 0 when one is there, 1 not).
// It tells whether the platform hands a device on, whatever the program does with it.
//   usb_window_probe --keep-desktop SECONDS
// Brings the desktop up and holds it for SECONDS: Wine ends its desktop process when the
// last program on it ends, and a program that has to start it waits for it.
#include <windows.h>
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <cwctype>
#include <vector>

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

std::vector<std::wstring> PresentHidInterfaces()
{
    std::vector<std::wstring> paths;
    GUID hid{};
    ::HidD_GetHidGuid(&hid);
    HDEVINFO set = ::SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return paths;
    SP_DEVICE_INTERFACE_DATA item{};
    item.cbSize = sizeof item;
    for (DWORD index = 0; ::SetupDiEnumDeviceInterfaces(set, nullptr, &hid, index, &item); ++index) {
        DWORD size = 0;
        ::SetupDiGetDeviceInterfaceDetailW(set, &item, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        std::vector<unsigned char> storage(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!::SetupDiGetDeviceInterfaceDetailW(set, &item, detail, size, nullptr, nullptr)) continue;
        std::wstring path = detail->DevicePath;
        std::transform(path.begin(), path.end(), path.begin(), [](wchar_t c) { return std::towlower(c); });
        paths.push_back(path);
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return paths;
}

int ListHid(int argc, wchar_t** argv)
{
    std::wstring part = argc > 2 ? argv[2] : L"";
    std::transform(part.begin(), part.end(), part.begin(), [](wchar_t c) { return std::towlower(c); });
    const double seconds = argc > 3 ? std::wcstod(argv[3], nullptr) : 0;
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        const std::vector<std::wstring> paths = PresentHidInterfaces();
        const bool there = std::any_of(paths.begin(), paths.end(),
                                       [&](const std::wstring& path) { return path.find(part) != std::wstring::npos; });
        if (part.empty() || there || ::GetTickCount64() >= deadline) {
            for (const std::wstring& path : paths) std::printf("%ls\n", path.c_str());
            return part.empty() || there ? 0 : 1;
        }
        ::Sleep(250);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1 && std::wcscmp(argv[1], L"--hid") == 0) return ListHid(argc, argv);
    if (argc > 2 && std::wcscmp(argv[1], L"--keep-desktop") == 0) {
        if (::GetDesktopWindow() == nullptr) return 1;
        std::puts("desktop up");
        std::fflush(stdout);
        ::Sleep(static_cast<DWORD>(std::wcstod(argv[2], nullptr) * 1000));
        return 0;
    }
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
