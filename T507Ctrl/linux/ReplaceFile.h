#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

// Replaces file with bytes in one rename: written to a new file of a name no one can
// guess (mkstemp, which never follows a link), flushed to the disk, then renamed over
// file. A crash, a full disk or a link planted beside the file never leaves a damaged
// file or writes anywhere else. Makes the folder when it is missing.
bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode);
