// The memory `lumivar suspend` keeps until the resume, as its file may hold it after
// anyone edited or damaged it: ParseSleepMemory on any text. What it takes must be
// records that format back to the same text (case aside), never more than the maximum.
#include "FuzzInput.h"

#include "lighting/SleepMemory.h"

namespace {

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'f') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    std::wstring text;
    while (!input.Empty()) {
        const uint8_t b = input.Byte();
        text.push_back(b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(input.Word()));
    }
    std::vector<HandleConfig> records;
    if (!ParseSleepMemory(text, records)) return 0;
    FUZZ_CHECK(!records.empty() && records.size() <= kMaxRememberedLocations);
    FUZZ_CHECK(FormatSleepMemory(records) == Upper(text));
    FUZZ_CHECK(text.size() < kSleepMemoryCapacity);
    std::vector<HandleConfig> again;
    FUZZ_CHECK(ParseSleepMemory(FormatSleepMemory(records), again) && again == records);
    return 0;
}
