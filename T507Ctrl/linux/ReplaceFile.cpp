/*
 * Writes a file's new contents to a hidden temporary file beside it, then renames it over the file
 * so readers see either the old or the new whole file.
 */
#include "linux/ReplaceFile.h"

#include "linux/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Loops because write may take only part of the bytes; an interrupted call is retried, and a zero
// or failed write gives false.
bool WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode)
{
    std::error_code error;
    // A bare file name gets "." so the temporary file lands in the same folder and the rename
    // stays within one filesystem.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::filesystem::create_directories(folder, error);
    // mkstemp replaces the trailing XXXXXX in this buffer in place, which is why the string is
    // kept mutable.
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    UniqueFd fd(::mkstemp(temporary.data()));
    if (!fd) return false;
    const bool written = WriteAll(fd.Get(), bytes) && ::fchmod(fd.Get(), mode) == 0 && ::fsync(fd.Get()) == 0;
    // Closed before the rename.
    fd.Reset();
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself last across a crash; a failure here is ignored
    // because the new file is already in place.
    UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory) ::fsync(directory.Get());
    return true;
}
