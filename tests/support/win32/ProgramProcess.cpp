/*
 * Starts the real program as a child process and finds its visible top-level windows by process id
 * and title through EnumWindows. WaitForWindow and OpenMainWindow poll FindWindowOf every 100 ms
 * and give up early once the process has exited. Close posts an OK to any "Error" box and a close
 * click to the main window until the process ends, and the destructor kills whatever is still
 * running before closing both handles.
 */
#include "support/win32/ProgramProcess.h"

#include "resource.h"

#include <filesystem>
#include <fstream>
#include <iterator>

std::wstring WindowText(HWND window)
{
    // Text beyond 255 characters is cut off; the zeroed buffer keeps the result terminated even
    // when the call fails.
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return text;
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ProgramProcess::ProgramProcess(const std::wstring& path, const std::wstring& folder)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The path is quoted so a folder name with spaces stays one argument; CreateProcessW may write
    // into the command line, hence the writable copy.
    std::wstring commandLine = L"\"" + path + L"\"";
    started_ = ::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                folder.c_str(), &startup, &process_) != FALSE;
}

ProgramProcess::~ProgramProcess()
{
    // A process that never started has no handles to close.
    if (!started_) return;
    if (!Exited(0)) {
        ::TerminateProcess(process_.hProcess, 1);
        ::WaitForSingleObject(process_.hProcess, 5000);
    }
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
}

bool ProgramProcess::Exited(DWORD waitMs) const
{
    return started_ && ::WaitForSingleObject(process_.hProcess, waitMs) == WAIT_OBJECT_0;
}

HWND ProgramProcess::WaitForWindow(const std::wstring& title) const
{
    // 200 tries 100 ms apart: about 20 s.
    for (int i = 0; i < 200; ++i) {
        if (HWND found = FindWindowOf(title)) return found;
        if (Exited(0)) return nullptr;
        ::Sleep(100);
    }
    return nullptr;
}

HWND ProgramProcess::FindWindowOf(const std::wstring& title) const
{
    struct Search {
        DWORD process;
        const std::wstring* title;
        HWND found;
    } search{process_.dwProcessId, &title, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            // Returning TRUE goes on to the next window; FALSE stops the enumeration at the first
            // match.
            if (owner != s->process || !::IsWindowVisible(window) || WindowText(window) != *s->title) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ProgramProcess::OpenMainWindow() const
{
    // 100 tries 100 ms apart: about 10 s.
    for (int i = 0; i < 100; ++i) {
        if (HWND main = FindWindowOf(L"Lumivar utility")) return main;
        if (Exited(0)) return nullptr;
        ::Sleep(100);
    }
    return nullptr;
}

std::vector<HWND> ProgramProcess::VisibleWindows() const
{
    struct Search {
        DWORD process;
        std::vector<HWND> found;
    } search{process_.dwProcessId, {}};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == s->process && ::IsWindowVisible(window)) s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void ProgramProcess::Close() const
{
    // Each round waits up to 100 ms for the exit, so Close gives up after about 10 s.
    for (int i = 0; i < 100 && !Exited(100); ++i) {
        // An open "Error" box is answered first, since a close click alone would leave the program
        // waiting on it.
        if (HWND box = FindWindowOf(L"Error")) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        if (HWND main = FindWindowOf(L"Lumivar utility")) {
            ::PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDC_CLOSE, BN_CLICKED), 0);
        }
    }
}
