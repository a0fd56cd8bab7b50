/*
 * Builds and checks the controller's side of the wire protocol, and computes the boot loader's
 * block checksum. Encode lays out the start bytes, the marker, the access, the command, a 16-bit
 * length, the payload and the end bytes. Decode reads the same layout back and turns down anything
 * that is not one whole frame followed only by zero bytes. Two local helpers write and read the
 * high-byte-first words that both of them use.
 */
#include "sim/SimWire.h"

#include <algorithm>

namespace simwire {

namespace {

constexpr size_t kHeader = 9;   // start bytes, marker, access, command, length
constexpr size_t kTrailer = 2;

uint16_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    // Each byte is promoted to int before the shift, so the high byte is kept: bytes 0x12, 0x34
    // give 0x1234.
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

void PutWord(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

}  // namespace

std::vector<uint8_t> Encode(uint16_t access, uint8_t command, const std::vector<uint8_t>& payload)
{
    // A 65536-byte payload would wrap the length word to 0. No valid frame is empty, so the empty
    // vector stands for refusal.
    if (payload.size() > 0xFFFF) return {};
    std::vector<uint8_t> out{0xFF, 0xAA};
    out.reserve(kHeader + payload.size() + kTrailer);
    PutWord(out, kMarker);
    PutWord(out, access);
    out.push_back(command);
    PutWord(out, static_cast<uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    out.push_back(0xFF);
    out.push_back(0x55);
    return out;
}

std::optional<Frame> Decode(const std::vector<uint8_t>& bytes)
{
    // Checking for at least 11 bytes first means every header read below stays inside the buffer.
    if (bytes.size() < kHeader + kTrailer || bytes[0] != 0xFF || bytes[1] != 0xAA) return std::nullopt;
    Frame frame;
    frame.marker = WordAt(bytes, 2);
    frame.access = WordAt(bytes, 4);
    frame.command = bytes[6];
    const size_t length = WordAt(bytes, 7);
    const size_t end = kHeader + length;
    if (frame.marker != kMarker || (frame.access != kAccessGet && frame.access != kAccessSet)) return std::nullopt;
    // The size is tested before bytes[end] is read. A declared length of 3 needs at least 9 + 3 +
    // 2 = 14 bytes.
    if (bytes.size() < end + kTrailer || bytes[end] != 0xFF || bytes[end + 1] != 0x55) return std::nullopt;
    // Zeros after FF 55 are accepted, for example the padding of a fixed-size report. Any other
    // trailing byte rejects the frame.
    if (!std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(end + kTrailer), bytes.end(),
                     [](uint8_t b) { return b == 0; })) {
        return std::nullopt;
    }
    frame.payload.assign(bytes.begin() + kHeader, bytes.begin() + static_cast<std::ptrdiff_t>(end));
    return frame;
}

uint16_t Crc16Arc(const uint8_t* data, size_t length)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>(crc ^ data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

}  // namespace simwire
