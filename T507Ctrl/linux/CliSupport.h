#pragma once

#include "base/Pauses.h"
#include "firmware/FirmwareFile.h"
#include "firmware/TaskThreads.h"
#include "link/DebugTrace.h"
#include "linux/UniqueFd.h"

#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>

// The pieces a command-line program puts where the window has its message loop.

// Plain threads; waiting for one is joining it (there are no messages to handle:
// requests run on the worker itself).
class PlainTaskThreads final : public TaskThreads {
public:
    std::unique_ptr<TaskThread> StartAboveNormal(std::function<void()> body) override;
};

class SleepPauses final : public Pauses {
public:
    void Sleep(uint32_t milliseconds) override;
};

// Trace lines to a stream (standard error with --trace), line ends as on Linux.
class StreamTraceSink final : public TraceSink {
public:
    explicit StreamTraceSink(std::ostream& out) : out_(out) {}
    void Write(const std::wstring& line) override;

private:
    std::mutex mutex_;
    std::ostream& out_;
};

// The firmware file through POSIX calls, with a shared lock held while it is read, so
// that cooperating writers wait; the path is taken as UTF-8.
class PosixFirmwareFile final : public FirmwareFile {
public:
    bool Open(const std::wstring& path) override;
    bool Length(uint64_t& length) override;
    size_t Read(uint8_t* buffer, size_t count) override;
    void Close() override;

private:
    UniqueFd fd_;
};

// One command at a time on a controller: an exclusive lock on a file beside its state.
class RunLock {
public:
    // False when another process holds it; error tells why it could not be taken.
    bool Acquire(const std::filesystem::path& file, std::string& error);

private:
    UniqueFd fd_;
};

// Root, or a member of the named group (as its main group or one of the others).
bool RootOrMemberOf(const char* group);

// $HOME when it is an absolute path, else the user's home in the password database;
// empty when neither gives one.
std::filesystem::path HomeFolder();
// $XDG_CONFIG_HOME/lumivar, or ~/.config/lumivar; empty without a home.
std::filesystem::path ConfigFolder();
// $XDG_STATE_HOME/lumivar, or ~/.local/state/lumivar; empty without a home.
std::filesystem::path StateFolder();
// $XDG_RUNTIME_DIR, or the state folder when there is none.
std::filesystem::path RuntimeFolder();
