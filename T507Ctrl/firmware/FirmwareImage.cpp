/*
 * Reads a firmware file whole into memory through FirmwareFile, refusing unreadable, empty,
 * oversized or short files. It also gives the image's name and size as progress texts. The image
 * is cleared first and filled only on success. The file is closed on every path.
 */
#include "firmware/FirmwareImage.h"

std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

FirmwareImageError LoadFirmwareImage(FirmwareFile& file, const std::wstring& path, FirmwareImage& image)
{
    image = {};
    uint64_t length = 0;
    if (!file.Open(path) || !file.Length(length)) {
        file.Close();
        return FirmwareImageError::kUnreadable;
    }
    FirmwareImageError error = FirmwareImageError::kNone;
    if (length == 0) {
        error = FirmwareImageError::kEmpty;
    } else if (length > FirmwareImage::kMaxBytes) {
        error = FirmwareImageError::kTooLarge;
    } else {
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        size_t read = 0;
        while (read < bytes.size()) {
            const size_t n = file.Read(bytes.data() + read, bytes.size() - read);
            // A read of zero ends the loop, and the short count then makes the file unreadable.
            if (n == 0) break;
            read += n;
        }
        // One byte more than its length: the file grew while it was read.
        uint8_t extra = 0;
        if (read != bytes.size() || file.Read(&extra, 1) != 0) {
            error = FirmwareImageError::kUnreadable;
        } else {
            image.name = FileNameOf(path);
            image.bytes = std::move(bytes);
        }
    }
    file.Close();
    return error;
}

FirmwareFileTexts FileTextsOf(const FirmwareImage& image)
{
    // The size is a decimal byte count: 65536 bytes give "65536".
    return {image.name, std::to_wstring(image.bytes.size())};
}
