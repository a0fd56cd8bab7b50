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

// The seam's path of a node, in the shape the transport matches: the lower-case
// "vid_xxxx&pid_xxxx", "&mi_nn" at character 26 when the interface is known, then the
// node after the last '#': \\?\hid#vid_04d9&pid_8008&mi_00#/dev/hidraw3
std::wstring SeamPathFor(const HidrawIdentity& identity, const std::string& node);

// The node of a seam path; nothing unless it names a /dev/hidrawN node.
std::optional<std::string> NodeFromSeamPath(const std::wstring& path);
