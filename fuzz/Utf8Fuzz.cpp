// The Linux front's text conversions on any bytes: what comes out is always valid UTF-8,
// valid UTF-8 comes back unchanged, and wide text survives the trip through UTF-8.
#include "FuzzInput.h"

#include "linux/Utf8.h"

#include <string>

namespace {

// Well-formed UTF-8: shortest forms only, no surrogates, nothing beyond U+10FFFF.
bool ValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t n = 0;
        uint32_t c = 0;
        if (b < 0x80) { ++i; continue; }
        if (b >= 0xC2 && b <= 0xDF) { n = 1; c = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { n = 2; c = b & 0x0F; }
        else if (b >= 0xF0 && b <= 0xF4) { n = 3; c = b & 0x07; }
        else return false;
        if (i + n >= text.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = c << 6 | (t & 0x3F);
        }
        if ((n == 2 && c < 0x800) || (n == 3 && c < 0x10000) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        i += n + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring wide = WideFromUtf8(bytes);
    const std::string back = Utf8FromWide(wide);
    FUZZ_CHECK(ValidUtf8(back));
    if (ValidUtf8(bytes)) FUZZ_CHECK(back == bytes);
    FUZZ_CHECK(WideFromUtf8(back) == wide);

    // The same bytes read as wide characters (any code units, lone surrogates included).
    std::wstring units;
    for (size_t i = 0; i + 3 < size; i += 4) {
        units.push_back(static_cast<wchar_t>(static_cast<uint32_t>(data[i]) << 24 | data[i + 1] << 16 | data[i + 2] << 8 | data[i + 3]));
    }
    const std::string narrow = Utf8FromWide(units);
    FUZZ_CHECK(ValidUtf8(narrow));
    FUZZ_CHECK(Utf8FromWide(WideFromUtf8(narrow)) == narrow);
    return 0;
}
