/*
 * Turns the remembered records into text and back. Each record is written as its eleven wire
 * bytes, two uppercase hexadecimal digits per byte, with records joined by single spaces.
 * ParseSleepMemory accepts only text of exactly that shape and rebuilds each record through
 * LoadWireRecord. It parses into a local vector, so the caller's records change only on success.
 */
#include "lighting/SleepMemory.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

// The order here is the order LoadWireRecord reads back; timings go high byte first, so a timing1
// of 0x1234 gives the bytes 0x12, 0x34.
std::array<uint8_t, HandleConfig::kWireRecordSize> WireBytes(const HandleConfig& r)
{
    return {r.mode,
            r.effectParameter,
            static_cast<uint8_t>(r.timing1 >> 8),
            static_cast<uint8_t>(r.timing1 & 0xFF),
            static_cast<uint8_t>(r.timing2 >> 8),
            static_cast<uint8_t>(r.timing2 & 0xFF),
            r.flags,
            r.red,
            r.green,
            r.blue,
            r.brightness};
}

}  // namespace

std::wstring FormatSleepMemory(const std::vector<HandleConfig>& records)
{
    std::wstring text;
    for (const HandleConfig& record : records) {
        if (!text.empty()) text += L' ';
        for (uint8_t byte : WireBytes(record)) {
            text += kHexDigits[byte >> 4];
            text += kHexDigits[byte & 0x0F];
        }
    }
    return text;
}

bool ParseSleepMemory(const std::wstring& text, std::vector<HandleConfig>& records)
{
    constexpr size_t kDigits = 2 * HandleConfig::kWireRecordSize;
    std::vector<HandleConfig> parsed;
    size_t at = 0;
    while (at < text.size()) {
        if (parsed.size() == kMaxRememberedLocations) return false;
        // find gives npos when no space follows, so min ends the last record at the end of the
        // text; a leading or doubled space gives a zero-length record, which fails the length
        // check.
        const size_t end = std::min(text.find(L' ', at), text.size());
        if (end - at != kDigits) return false;
        std::array<uint8_t, HandleConfig::kWireRecordSize> bytes{};
        for (size_t i = 0; i < kDigits; i += 2) {
            const int high = HexValue(text[at + i]);
            const int low = HexValue(text[at + i + 1]);
            if (high < 0 || low < 0) return false;
            bytes[i / 2] = static_cast<uint8_t>(high << 4 | low);
        }
        HandleConfig record;
        record.LoadWireRecord(bytes.data());
        parsed.push_back(record);
        at = end + 1;
        if (end + 1 == text.size()) return false;   // a separator with nothing after it
    }
    if (parsed.empty()) return false;
    records = std::move(parsed);
    return true;
}
