/*
 * Creates a folder of its own under the system temporary directory and deletes it, with everything
 * in it, when the object is destroyed. Static helpers write and read whole files as raw bytes.
 * Names join the process id with a per-process counter, so concurrent test processes, and several
 * folders in one process, never share a folder.
 */
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace clitest {

// A folder of its own under the temporary directory, removed at the end.
class TempFolder {
public:
    TempFolder()
    {
        // Atomic, so folders created on different threads still get distinct numbers.
        static std::atomic<int> serial{0};
        path_ = std::filesystem::temp_directory_path() /
                ("lumivar-cli-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // Restores owner rights first so a test that locked the folder does not block removal;
        // errors are ignored because a destructor must not throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    static void WriteFile(const std::filesystem::path& file, const std::string& bytes)
    {
        // Creates missing parent folders, so a nested relative name can be written directly.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string ReadFile(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
};

}  // namespace clitest
