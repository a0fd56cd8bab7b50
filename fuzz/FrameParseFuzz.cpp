// Frame::Parse on any bytes, and Build/Parse round trips around fuzzed garbage.
#include "FuzzInput.h"

#include "link/Frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The buffer in a heap block of exactly its size, so a read past its end is caught.
std::unique_ptr<uint8_t[]> ExactCopy(const uint8_t* data, size_t size)
{
    auto copy = std::make_unique<uint8_t[]>(size == 0 ? 1 : size);
    if (size != 0) std::memcpy(copy.get(), data, size);
    return copy;
}

// A parsed frame must really be in the buffer: FF AA, its fields, a declared length
// whose first (at most 523) payload bytes are the ones parsed, then FF 55.
bool FoundInBuffer(const Frame& frame, const uint8_t* buffer, size_t size)
{
    const size_t n = frame.Length();
    for (size_t i = 0; i + 11 + n <= size; ++i) {
        const uint8_t* f = buffer + i;
        if (f[0] != 0xFF || f[1] != 0xAA) continue;
        const size_t declared = static_cast<size_t>(f[7] << 8 | f[8]);
        if (std::min<size_t>(declared, Frame::kMaxParsedPayload) != n) continue;
        if ((f[2] << 8 | f[3]) != frame.Marker() || (f[4] << 8 | f[5]) != frame.Access()) continue;
        if (f[6] != frame.Command()) continue;
        if (n != 0 && std::memcmp(f + 9, frame.Bytes(), n) != 0) continue;
        if (f[9 + n] == 0xFF && f[10 + n] == 0x55) return true;
    }
    return false;
}

void CheckParseOfAnyBytes(const uint8_t* data, size_t size)
{
    const auto buffer = ExactCopy(data, size);
    Frame frame;
    const int found = frame.Parse(buffer.get(), size);
    FUZZ_CHECK(found == 0 || found == 1);
    if (found == 0) {
        FUZZ_CHECK(frame.Length() == 0 && frame.Bytes() == nullptr);
        return;
    }
    FUZZ_CHECK(frame.Length() <= Frame::kMaxParsedPayload);
    FUZZ_CHECK(frame.Length() == 0 || frame.Bytes() != nullptr);
    FUZZ_CHECK(FoundInBuffer(frame, buffer.get(), size));

    // Parsing again into the same record gives the same frame.
    const std::vector<uint8_t> payload(frame.Bytes(), frame.Bytes() + frame.Length());
    const uint8_t command = frame.Command();
    FUZZ_CHECK(frame.Parse(buffer.get(), size) == 1);
    FUZZ_CHECK(frame.Command() == command);
    FUZZ_CHECK(std::equal(payload.begin(), payload.end(), frame.Bytes(), frame.Bytes() + frame.Length()));
}

// A built frame behind garbage that holds no 0xFF (so nothing there starts a frame) and
// before any bytes at all parses back as it was built.
void CheckRoundTrip(FuzzInput& in)
{
    const uint8_t command = in.Byte();
    const uint16_t access = in.Word();
    std::vector<uint8_t> prefix = in.Bytes(in.Byte() % 64);
    std::replace(prefix.begin(), prefix.end(), uint8_t{0xFF}, uint8_t{0xFE});
    const size_t payloadLength = in.Word() % (Frame::kMaxParsedPayload + 1);
    const std::vector<uint8_t> payload = in.Bytes(payloadLength);
    const std::vector<uint8_t> suffix = in.Rest();

    Frame request;
    const uint8_t* wire =
        request.Build(command, payload.data(), static_cast<uint16_t>(payload.size()), access);
    FUZZ_CHECK(wire != nullptr);
    FUZZ_CHECK(request.Length() == payload.size() + Frame::kOverhead);

    std::vector<uint8_t> buffer = prefix;
    buffer.insert(buffer.end(), wire, wire + request.Length());
    buffer.insert(buffer.end(), suffix.begin(), suffix.end());
    const auto exact = ExactCopy(buffer.data(), buffer.size());

    Frame reply;
    FUZZ_CHECK(reply.Parse(exact.get(), buffer.size()) == 1);
    FUZZ_CHECK(reply.Marker() == Frame::kMarker);
    FUZZ_CHECK(reply.Access() == access);
    FUZZ_CHECK(reply.Command() == command);
    FUZZ_CHECK(reply.Length() == payload.size());
    FUZZ_CHECK(payload.empty() || std::memcmp(reply.Bytes(), payload.data(), payload.size()) == 0);

    // Cut short inside the frame: whatever is still found must be in the bytes.
    const size_t cut = prefix.size() + (payload.size() + command) % request.Length();
    Frame partial;
    if (partial.Parse(exact.get(), cut) == 1) FUZZ_CHECK(FoundInBuffer(partial, exact.get(), cut));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckParseOfAnyBytes(data, size);
    FuzzInput in(data, size);
    CheckRoundTrip(in);
    return 0;
}
