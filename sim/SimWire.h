#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The controller's side of the wire format, written from the protocol alone: nothing
// here comes from the program, so a fault in the program's own framing shows as a
// disagreement instead of cancelling out.
namespace simwire {

constexpr uint16_t kMarker = 0x0002;
constexpr uint16_t kAccessGet = 0x0001;
constexpr uint16_t kAccessSet = 0x0000;

struct Frame {
    uint16_t marker = 0;
    uint16_t access = 0;
    uint8_t command = 0;
    std::vector<uint8_t> payload;
};

// FF AA, marker, access, command, payload length, payload, FF 55; numbers high byte first.
// Empty when the payload does not fit the 16-bit length.
std::vector<uint8_t> Encode(uint16_t access, uint8_t command, const std::vector<uint8_t>& payload);

// The bytes of one host write must be exactly one frame: start bytes at the front, the
// declared length followed by FF 55, nothing but padding zeros after it. Anything else
// is noise the controller does not act on.
std::optional<Frame> Decode(const std::vector<uint8_t>& bytes);

// CRC-16/ARC (reflected polynomial 0xA001, initial value 0), as the boot loader checks blocks.
uint16_t Crc16Arc(const uint8_t* data, size_t length);

}  // namespace simwire
