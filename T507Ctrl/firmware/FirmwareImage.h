#pragma once

#include "firmware/FirmwareFile.h"
#include "firmware/ProgressWindow.h"

#include <cstdint>
#include <string>
#include <vector>

// A firmware file read whole before the controller is touched: what the update writes
// cannot change or vanish half-way, and a file that cannot be written is refused while
// the controller still runs its firmware.
struct FirmwareImage {
    static constexpr uint64_t kMaxBytes = 1024 * 1024;   // far above any image of this controller

    std::wstring name;              // the file's name without its folder
    std::vector<uint8_t> bytes;
};

enum class FirmwareImageError {
    kNone,
    kUnreadable,   // cannot be opened, or gave fewer bytes than its length
    kEmpty,
    kTooLarge,
};

FirmwareImageError LoadFirmwareImage(FirmwareFile& file, const std::wstring& path, FirmwareImage& image);

// The file name part of a path (after the last backslash or slash).
std::wstring FileNameOf(const std::wstring& path);

// How an update names the image it writes.
FirmwareFileTexts FileTextsOf(const FirmwareImage& image);
