/*
 * Reads what the kernel reports about a HID node into plain values: the bus, vendor, product,
 * serial and USB interface from a uevent text, and the longest input and output report lengths
 * from a raw report descriptor. The descriptor walk keeps the global items that size reports
 * (size, count and ID), with a bounded push and pop stack. It adds up the bits per report ID for
 * each Input and Output main item, then turns the largest sum of each kind into bytes plus one ID
 * byte. HidrawNodeOf checks that a wide path is /dev/hidraw followed by digits and narrows it. The
 * functions work only on their arguments.
 */
#include "linux/HidrawDescription.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

// Accepts 1 to 8 hexadecimal digits with no prefix, so the value always fits 32 bits. For example,
// "1A2b" gives 0x1A2B, while "" and "0x1" give nothing.
std::optional<uint32_t> ParseHex(std::string_view text)
{
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

// "usb-0000:00:14.0-2/input1" gives 1.
int InterfaceFromPhys(std::string_view phys)
{
    // The last "/input" counts. Up to three digits are allowed, so "/input12" gives 12, while
    // "/inputx" or a text without "/input" gives -1.
    const size_t at = phys.rfind("/input");
    if (at == std::string_view::npos) return -1;
    const std::string_view digits = phys.substr(at + 6);
    if (digits.empty() || digits.size() > 3) return -1;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// Report sizes are counted in bits per report ID; a descriptor cannot make them wrap.
constexpr uint64_t kBitLimit = uint64_t{1} << 40;
// Push items beyond 16 saved states are ignored, which keeps the stack bounded whatever the
// descriptor holds.
constexpr size_t kStackLimit = 16;

// Only the three globals that size a report are kept; all other global items are ignored.
struct Globals {
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

// Rounds bits up to whole bytes and adds the ID byte, capped at 0xFFFF. For example, a size of 8
// times a count of 8 is 64 bits, which gives 8 + 1 = 9. Zero bits gives 0, so a kind without
// reports has length 0.
uint16_t BytesWithId(uint64_t bits)
{
    if (bits == 0) return 0;
    return static_cast<uint16_t>(std::min<uint64_t>((bits + 7) / 8 + 1, 0xFFFF));
}

}  // namespace

// Splits the text at '\n', skips lines without '=', and lets a later line overwrite an earlier one
// with the same key. For example, "0003:00001234:00005678" gives bus 3, vendor 0x1234 and product
// 0x5678. One bad HID_ID line fails the whole text.
std::optional<HidrawIdentity> ParseHidUevent(std::string_view text)
{
    HidrawIdentity identity;
    bool haveId = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "HID_ID") {
            const size_t first = value.find(':');
            // With no first colon, second stays npos, so the value is refused below.
            const size_t second = first == std::string_view::npos ? first : value.find(':', first + 1);
            if (second == std::string_view::npos) return std::nullopt;
            const auto bus = ParseHex(value.substr(0, first));
            const auto vendor = ParseHex(value.substr(first + 1, second - first - 1));
            const auto product = ParseHex(value.substr(second + 1));
            if (!bus || !vendor || !product || *bus > 0xFFFF || *vendor > 0xFFFF || *product > 0xFFFF) {
                return std::nullopt;
            }
            identity.bus = static_cast<uint16_t>(*bus);
            identity.vendor = static_cast<uint16_t>(*vendor);
            identity.product = static_cast<uint16_t>(*product);
            haveId = true;
        } else if (key == "HID_UNIQ") {
            identity.serial = std::string(value);
        } else if (key == "HID_PHYS") {
            identity.interfaceNumber = InterfaceFromPhys(value);
        }
    }
    // HID_ID is required; HID_UNIQ and HID_PHYS may be absent and keep their defaults.
    if (!haveId) return std::nullopt;
    return identity;
}

std::optional<HidReportLengths> ReportLengthsFromDescriptor(const uint8_t* descriptor, size_t length)
{
    // A null pointer with length 0 is an empty descriptor and gives all-zero lengths.
    if (descriptor == nullptr && length != 0) return std::nullopt;
    Globals globals;
    std::vector<Globals> stack;
    std::array<std::map<uint32_t, uint64_t>, 2> bits;   // input, output
    bool numbered = false;

    size_t i = 0;
    while (i < length) {
        const uint8_t prefix = descriptor[i];
        // A long item is laid out as prefix, data size, tag and data; it is skipped whole. i + 2
        // >= length means its three-byte header is cut off.
        if (prefix == 0xFE) {   // long item: size, tag, data
            if (i + 2 >= length) return std::nullopt;
            const size_t size = descriptor[i + 1];
            // Because i + 2 < length here, length - i - 3 cannot wrap below zero.
            if (length - i - 3 < size) return std::nullopt;
            i += 3 + size;
            continue;
        }
        // Size code 3 means 4 data bytes; the data is read little-endian below.
        const size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        if (length - i - 1 < size) return std::nullopt;
        uint32_t data = 0;
        for (size_t k = 0; k < size; ++k) data |= static_cast<uint32_t>(descriptor[i + 1 + k]) << (8 * k);
        const int type = (prefix >> 2) & 0x03;
        const int tag = prefix >> 4;
        i += 1 + size;

        if (type == 1) {   // global
            switch (tag) {
            case 0x7: globals.reportSize = data; break;
            case 0x8:
                // A Report ID anywhere marks the whole descriptor as numbered. Main items before
                // the first ID are counted under ID 0.
                globals.reportId = data;
                numbered = true;
                break;
            case 0x9: globals.reportCount = data; break;
            case 0xA:
                if (stack.size() < kStackLimit) stack.push_back(globals);
                break;
            case 0xB:
                if (!stack.empty()) {
                    globals = stack.back();
                    stack.pop_back();
                }
                break;
            default: break;
            }
        } else if (type == 0 && (tag == 0x8 || tag == 0x9)) {   // input, output
            // Main tag 8 is Input and 9 is Output; Feature items are not counted. Bits add up
            // separately per kind and report ID.
            uint64_t& total = bits[tag == 0x8 ? 0 : 1][globals.reportId];
            const uint64_t added = static_cast<uint64_t>(globals.reportSize) * globals.reportCount;
            // Capping both the added bits and the total at 2^40 keeps the sum from wrapping,
            // however many items there are.
            total = std::min(kBitLimit, total + std::min(kBitLimit, added));
        }
    }

    HidReportLengths lengths;
    lengths.numbered = numbered;
    uint64_t longest[2] = {0, 0};
    for (int kind = 0; kind < 2; ++kind) {
        // Each report travels on its own, so the length of a kind is that of its largest report
        // ID.
        for (const auto& [id, total] : bits[kind]) longest[kind] = std::max(longest[kind], total);
    }
    lengths.input = BytesWithId(longest[0]);
    lengths.output = BytesWithId(longest[1]);
    return lengths;
}

std::optional<std::string> HidrawNodeOf(const std::wstring& path)
{
    const std::wstring prefix = L"/dev/hidraw";
    // The prefix must be followed by 1 to 5 characters. For example, L"/dev/hidraw3" gives
    // "/dev/hidraw3", while L"/dev/hidraw" and L"/dev/hidraw3a" give nothing.
    if (path.size() <= prefix.size() || path.size() > prefix.size() + 5 || path.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    std::string narrow;
    for (size_t k = 0; k < path.size(); ++k) {
        if (k >= prefix.size() && (path[k] < L'0' || path[k] > L'9')) return std::nullopt;
        // Narrowing each character by a cast keeps its value, because the prefix matched an ASCII
        // text and the rest is checked to be digits.
        narrow.push_back(static_cast<char>(path[k]));
    }
    return narrow;
}
