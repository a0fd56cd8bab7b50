#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The text of a window (up to 255 characters).
std::wstring WindowText(HWND window);

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);

// One run of the real program as a process of its own, looked at through its windows.
// Ended by force at destruction when it is still running.
class ProgramProcess {
public:
    // Starts the executable at `path` in the working folder `folder`.
    ProgramProcess(const std::wstring& path, const std::wstring& folder);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return started_; }
    bool Exited(DWORD waitMs) const;

    // The first visible top-level window of the process with this title, waiting up to 20 s.
    HWND WaitForWindow(const std::wstring& title) const;
    HWND FindWindowOf(const std::wstring& title) const;

    // The main window, once it is there (waiting up to 10 s).
    HWND OpenMainWindow() const;
    // Every visible top-level window of the process.
    std::vector<HWND> VisibleWindows() const;

    // Closes the main window once it is there (answering any message box first).
    void Close() const;

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};
