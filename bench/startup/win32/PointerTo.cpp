#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <cwchar>
#include <string>

// Puts the pointer where the idle measurements want it, in the first visible window of
// the process running the named executable: over the centre of one of its controls, over its own background (a point
// no visible child covers), or outside it. Prints where it went.
//   bench_pointer_to <program.exe> <control id> | background | outside
namespace {

struct Search {
    std::wstring executable;   // file name, lower case
    int controlId;             // 0: the largest window
    HWND window;
    long area;
};

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring ExecutableOf(DWORD processId)
{
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return {};
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const BOOL known = ::QueryFullProcessImageNameW(process, 0, path, &size);
    ::CloseHandle(process);
    if (!known) return {};
    const std::wstring full(path, size);
    return Lower(full.substr(full.find_last_of(L"\\/") + 1));
}

// The visible window of the executable that holds the control, or its largest one (a
// message box may stand beside the main window).
BOOL CALLBACK FindWindowOf(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<Search*>(parameter);
    if (!::IsWindowVisible(window)) return TRUE;
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (ExecutableOf(owner) != search->executable) return TRUE;
    if (search->controlId != 0) {
        if (::GetDlgItem(window, search->controlId) == nullptr) return TRUE;
        search->window = window;
        return FALSE;
    }
    RECT frame{};
    ::GetWindowRect(window, &frame);
    const long area = (frame.right - frame.left) * (frame.bottom - frame.top);
    if (area > search->area) {
        search->window = window;
        search->area = area;
    }
    return TRUE;
}

bool BackgroundPoint(HWND window, POINT& point)
{
    RECT client{};
    ::GetClientRect(window, &client);
    for (int y = client.bottom / 8; y < client.bottom; y += 8) {
        for (int x = client.right / 8; x < client.right; x += 8) {
            const POINT candidate{x, y};
            if (::ChildWindowFromPointEx(window, candidate, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT) == window) {
                point = candidate;
                ::ClientToScreen(window, &point);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: bench_pointer_to <program.exe> <control id>|background|outside\n");
        return 2;
    }
    const std::wstring where = argv[2];
    const bool control = where != L"outside" && where != L"background";
    Search search{Lower(argv[1]), control ? static_cast<int>(std::wcstol(argv[2], nullptr, 0)) : 0, nullptr, 0};
    ::EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&search));
    if (search.window == nullptr) {
        std::fwprintf(stderr, L"no visible window of %ls%ls\n", argv[1], control ? L" with that control" : L"");
        return 1;
    }
    RECT frame{};
    ::GetWindowRect(search.window, &frame);
    POINT point{};
    if (where == L"outside") {
        point = {frame.right + 50, frame.bottom + 50};
    } else if (where == L"background") {
        if (!BackgroundPoint(search.window, point)) return 1;
    } else {
        RECT box{};
        ::GetWindowRect(::GetDlgItem(search.window, search.controlId), &box);
        point = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    }
    // The last step as input, so that the window under the pointer sees a move as it
    // would from the mouse (a warp alone may send it none).
    ::SetCursorPos(point.x - 1, point.y);
    ::Sleep(50);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = static_cast<LONG>((point.x * 65535LL) / (::GetSystemMetrics(SM_CXSCREEN) - 1));
    move.mi.dy = static_cast<LONG>((point.y * 65535LL) / (::GetSystemMetrics(SM_CYSCREEN) - 1));
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &move, sizeof move);
    ::Sleep(50);
    ::GetCursorPos(&point);
    HWND under = ::WindowFromPoint(point);
    wchar_t className[64] = {};
    ::GetClassNameW(under, className, 64);
    std::printf("pointer at %ld,%ld over %ls (id %d)\n", point.x, point.y, className,
                under != nullptr ? ::GetDlgCtrlID(under) : 0);
    return 0;
}
