#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A broken invariant is a finding: abort, so libFuzzer keeps the input. Not assert():
// the targets are built with NDEBUG.
[[noreturn]] inline void FuzzFail(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}

#define FUZZ_CHECK(condition)                                             \
    do {                                                                  \
        if (!(condition)) FuzzFail(#condition, __FILE__, __LINE__);       \
    } while (0)

// The fuzz input read front to back; past its end every read gives zeros.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Remaining() const { return size_ - at_; }
    bool Empty() const { return at_ == size_; }

    uint8_t Byte()
    {
        return at_ < size_ ? data_[at_++] : 0;
    }

    // High byte first, as the controller sends numbers.
    uint16_t Word()
    {
        const uint8_t high = Byte();
        return static_cast<uint16_t>(high << 8 | Byte());
    }

    uint32_t Long()
    {
        const uint32_t high = Word();
        return high << 16 | Word();
    }

    // Any bit pattern: NaN, infinities and denormals included.
    double Double()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | Byte();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Up to count bytes (fewer at the end).
    std::vector<uint8_t> Bytes(size_t count)
    {
        const size_t n = count < Remaining() ? count : Remaining();
        std::vector<uint8_t> out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }

    std::vector<uint8_t> Rest() { return Bytes(Remaining()); }

    // A text as the settings file may hold it: a length byte, then characters; a
    // byte below 0x80 is that ASCII character, a larger one starts a 16-bit
    // character (wchar_t is 16 bits on Windows).
    std::wstring Text()
    {
        const size_t length = Byte() % 40;
        std::wstring text;
        for (size_t i = 0; i < length && !Empty(); ++i) {
            const uint8_t b = Byte();
            text.push_back(b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(Word()));
        }
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
