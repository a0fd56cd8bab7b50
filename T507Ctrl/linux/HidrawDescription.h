#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the kernel tells about one hidraw node, turned into what the HID-services seam
// hands the transport. Pure functions, so they can be checked without a device.

// The identity of a hidraw node from its device's uevent text
// (/sys/class/hidraw/hidrawN/device/uevent).
struct HidrawIdentity {
    uint16_t bus = 0;
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::string serial;        // HID_UNIQ; may be empty
    int interfaceNumber = -1;  // the USB interface ("/inputN" of HID_PHYS); -1 when not USB
};

// Needs HID_ID ("bus:vendor:product" in hexadecimal); nothing when it is missing or bad.
std::optional<HidrawIdentity> ParseHidUevent(std::string_view text);

// Input and output report lengths as the Windows HID class gives them: the longest
// report of each kind in bytes, plus the report ID byte (0 for a kind without reports).
struct HidReportLengths {
    uint16_t input = 0;
    uint16_t output = 0;
    bool numbered = false;  // report IDs are used: hidraw's reads then start with the ID
};

// Nothing when the descriptor is cut off inside an item.
std::optional<HidReportLengths> ReportLengthsFromDescriptor(const uint8_t* descriptor, size_t length);

// The node a path names when it is a /dev/hidrawN node; nothing otherwise.
std::optional<std::string> HidrawNodeOf(const std::wstring& path);
