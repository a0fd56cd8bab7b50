// The HID report descriptor a device hands the kernel, as lumivar reads it to learn
// the report lengths of a hidraw node: any bytes. A descriptor is read within its bytes
// only, and an item that changes no report (End Collection) after a whole descriptor
// changes nothing.
#include "FuzzInput.h"

#include "linux/HidrawDescription.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly its size, so that the sanitizer sees any read past its end.
    const std::vector<uint8_t> descriptor(data, data + size);
    const auto lengths = ReportLengthsFromDescriptor(descriptor.empty() ? nullptr : descriptor.data(), size);
    if (!lengths) return 0;
    // Bits become bytes and a report ID byte is added: never one byte alone.
    FUZZ_CHECK(lengths->input != 1 && lengths->output != 1);

    std::vector<uint8_t> longer = descriptor;
    longer.push_back(0xC0);
    const auto same = ReportLengthsFromDescriptor(longer.data(), longer.size());
    FUZZ_CHECK(same && same->input == lengths->input && same->output == lengths->output &&
               same->numbered == lengths->numbered);

    // One more input item of 8 bits, under report ID 0 (Report Size 8, Report Count 1,
    // Input): the longest input report never gets shorter.
    const uint8_t more[] = {0x75, 0x08, 0x95, 0x01, 0x81, 0x02};
    longer.insert(longer.end(), more, more + sizeof more);
    const auto grown = ReportLengthsFromDescriptor(longer.data(), longer.size());
    FUZZ_CHECK(grown && grown->input >= lengths->input && grown->input >= 2);
    return 0;
}
