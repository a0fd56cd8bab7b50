/*
 * Provides what a Linux command-line program uses in place of the window program's services:
 * threads that are joined, plain sleeps, a trace sink writing lines to a stream, a firmware file
 * read through a POSIX descriptor, and an exclusive file lock so that one command runs at a time.
 * The folder helpers resolve the XDG folders under a lumivar subfolder, falling back to the home
 * folder from $HOME or the password database, and give the empty path when no home is found.
 * RuntimeFolder falls back to StateFolder, which builds on XdgFolder and HomeFolder.
 */
#include "linux/CliSupport.h"

#include "linux/Utf8.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The body starts running at construction; the destructor joins, because destroying a joinable
// std::thread ends the program.
class JoinedThread final : public TaskThread {
public:
    explicit JoinedThread(std::function<void()> body) : thread_(std::move(body)) {}
    ~JoinedThread() override
    {
        if (thread_.joinable()) thread_.join();
    }
    // Joins and returns true in every case, since there is nothing to dispatch while waiting.
    bool WaitDispatching() override
    {
        if (thread_.joinable()) thread_.join();
        return true;
    }

private:
    std::thread thread_;
};

// Example: XDG_CONFIG_HOME=/home/u/cfg gives /home/u/cfg/lumivar; unset or relative with
// HOME=/home/u it gives /home/u/.config/lumivar; no home gives the empty path, not one relative to
// the working folder.
std::filesystem::path XdgFolder(const char* variable, const char* fallbackUnderHome)
{
    const char* value = std::getenv(variable);
    // The XDG rules ignore relative paths.
    if (value != nullptr && value[0] == '/') return std::filesystem::path(value) / "lumivar";
    const std::filesystem::path home = HomeFolder();
    return home.empty() ? home : home / fallbackUnderHome / "lumivar";
}

}  // namespace

// std::thread reports a thread it cannot create with std::system_error, which becomes a null
// result here.
std::unique_ptr<TaskThread> PlainTaskThreads::StartAboveNormal(std::function<void()> body)
{
    try {
        return std::make_unique<JoinedThread>(std::move(body));
    } catch (const std::system_error&) {
        return nullptr;   // no thread to be had
    }
}

void SleepPauses::Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void StreamTraceSink::Write(const std::wstring& line)
{
    // Trailing CR and LF are stripped so each line ends in exactly one newline, whatever the
    // caller passed.
    std::string text = Utf8FromWide(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The lock keeps lines from concurrent threads whole; the flush makes each line visible at
    // once.
    std::lock_guard<std::mutex> lock(mutex_);
    out_ << text << '\n' << std::flush;
}

bool PosixFirmwareFile::Open(const std::wstring& path)
{
    // Drops any file already open, so an Open that fails leaves none.
    Close();
    fd_.Reset(::open(Utf8FromWide(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_) return false;
    struct stat info{};
    // Only a regular file: directories, devices and pipes are refused.
    if (::fstat(fd_.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        fd_.Reset();
        return false;
    }
    ::flock(fd_.Get(), LOCK_SH | LOCK_NB);   // advisory: nothing more to be had on Linux
    // Success does not depend on the shared lock being taken.
    return true;
}

bool PosixFirmwareFile::Length(uint64_t& length)
{
    struct stat info{};
    // Measures the open descriptor, so the length is that of the file opened even if the path has
    // since changed.
    if (!fd_ || ::fstat(fd_.Get(), &info) != 0) return false;
    length = static_cast<uint64_t>(info.st_size);
    return true;
}

size_t PosixFirmwareFile::Read(uint8_t* buffer, size_t count)
{
    // 0 for no file, no buffer or nothing asked.
    if (!fd_ || buffer == nullptr || count == 0) return 0;
    for (;;) {
        const ssize_t n = ::read(fd_.Get(), buffer, count);
        // Retries a read interrupted by a signal; end of file and any other error both return 0.
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
}

void PosixFirmwareFile::Close() { fd_.Reset(); }

bool RunLock::Acquire(const std::filesystem::path& file, std::string& error)
{
    std::error_code ignored;
    // Failing to create the folder is ignored here; the open below then fails and reports it.
    std::filesystem::create_directories(file.parent_path(), ignored);
    // A link planted in its place is refused, not followed to a file of someone's choosing.
    fd_.Reset(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd_) {
        error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    // Non-blocking: a lock held elsewhere returns "busy" at once instead of waiting. The lock
    // stays taken while fd_ holds the descriptor.
    if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? "busy" : std::strerror(errno);
        fd_.Reset();
        return false;
    }
    return true;
}

bool RootOrMemberOf(const char* group)
{
    // Effective ids are checked, not the real ones.
    if (::geteuid() == 0) return true;
    const struct group* entry = ::getgrnam(group);
    if (entry == nullptr) return false;
    if (::getegid() == entry->gr_gid) return true;
    // getgroups with 0 only counts the supplementary groups; the second call fills them, and only
    // the first got entries are searched.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, entry->gr_gid) != groups.begin() + got;
}

std::filesystem::path HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    // Never a shared folder such as /tmp, where anyone may plant links: the user's own
    // home from the password database, or nothing.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit; 16384 bytes is the first try then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry{};
    struct passwd* found = nullptr;
    // On ERANGE the buffer doubles, 16384, 32768 and on, until it reaches 1 MiB (1 << 20), after
    // which the last result stands.
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // A missing entry or a relative home gives the empty path.
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
    return found->pw_dir;
}

std::filesystem::path ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path StateFolder() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }

std::filesystem::path RuntimeFolder()
{
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    // Unlike the other folders, no lumivar part is appended here; the fallback has it through
    // StateFolder and is empty without a home.
    if (value != nullptr && value[0] == '/') return value;
    return StateFolder();
}
