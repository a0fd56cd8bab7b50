// The stored settings as the program reads them at start and when it shows a
// location: "Language" and "MinToTray" of section "Settings" (ResolveLanguage,
// ResolveMinToTray) and the full-brightness colours "maxR", "maxG", "maxB" of the
// "hanlde_%d" sections (FullBrightnessColors), from an in-memory settings store
// filled with any texts. A run starts twice: the second start must read what the
// first one wrote back.
#include "FuzzInput.h"

#include "StartupSettings.h"
#include "lighting/FullBrightnessColors.h"
#include "link/HandleConfig.h"
#include "sim/MemorySettingsStore.h"

#include <string>

namespace {

constexpr size_t kLanguageLimit = 19;   // what the program reads of a stored value
const wchar_t* const kColorKeys[] = {L"maxR", L"maxG", L"maxB"};

bool NoLowerCaseAscii(const std::wstring& text)
{
    for (wchar_t c : text) {
        if (c >= L'a' && c <= L'z') return false;
    }
    return true;
}

// A stored channel reads back as the byte it was written as.
bool IsDecimalByte(const std::wstring& text)
{
    if (text.empty() || text.size() > 3) return false;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
    }
    return std::stoi(text) <= 255 && (text.size() == 1 || text[0] != L'0');
}

void CheckLanguage(MemorySettingsStore& store, FuzzInput& in, bool writable)
{
    const UserLocale locale{in.Text(), in.Text()};
    bool asked = false;
    const auto readLocale = [&] {
        asked = true;
        return locale;
    };
    const std::wstring stored = store.Value(kSettingsSection, kLanguageKey);
    const std::wstring code = ResolveLanguage(store, readLocale);
    FUZZ_CHECK(!code.empty() && code.size() <= kLanguageLimit && NoLowerCaseAscii(code));
    // The locale is asked only when nothing is stored.
    if (!stored.empty()) FUZZ_CHECK(!asked);
    if (!writable) return;
    FUZZ_CHECK(store.Value(kSettingsSection, kLanguageKey) == code);

    // The next start takes the stored code as it is, without asking the locale.
    asked = false;
    FUZZ_CHECK(ResolveLanguage(store, readLocale) == code);
    FUZZ_CHECK(!asked);
}

void CheckMinToTray(MemorySettingsStore& store, bool writable)
{
    const bool first = ResolveMinToTray(store);
    if (!writable) return;
    FUZZ_CHECK(store.Value(kSettingsSection, kMinToTrayKey) == (first ? L"1" : L"0"));
    FUZZ_CHECK(ResolveMinToTray(store) == first);
}

void CheckColors(MemorySettingsStore& store, FuzzInput& in, bool writable)
{
    FullBrightnessColors colors(store);
    const uint8_t location = in.Byte() % 4;
    HandleConfig record;
    record.red = in.Byte();
    record.green = in.Byte();
    record.blue = in.Byte();
    record.brightness = in.Byte();
    const bool withRecord = in.Byte() & 1;

    const std::wstring section = FullBrightnessColors::SectionName(location);
    bool allStored = true;
    for (const wchar_t* key : kColorKeys) allStored = allStored && !store.Value(section, key).empty();
    const size_t writesBefore = store.WriteCount();

    const ChannelBytes first = colors.Read(location, withRecord ? &record : nullptr);
    const bool derived = !allStored && location <= 1 && withRecord;
    if (!allStored && !derived) {
        // Nothing to go by: white, and nothing is stored.
        FUZZ_CHECK((first == ChannelBytes{255, 255, 255}));
        FUZZ_CHECK(store.WriteCount() == writesBefore);
    }
    if (derived && writable) {
        // What was derived is stored as three decimal bytes and read back unchanged.
        for (const wchar_t* key : kColorKeys) FUZZ_CHECK(IsDecimalByte(store.Value(section, key)));
    }
    if (allStored || (derived && writable)) {
        FUZZ_CHECK(colors.Read(location, withRecord ? &record : nullptr) == first);
    }
    if (derived && record.brightness != 255) {
        // Derived at full value: the brightest channel is 255.
        FUZZ_CHECK(first.red == 255 || first.green == 255 || first.blue == 255);
    }

    // A colour written is the colour read.
    const ChannelBytes chosen{in.Byte(), in.Byte(), in.Byte()};
    colors.Write(location, chosen);
    if (writable) FUZZ_CHECK(colors.Read(location, nullptr) == chosen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    MemorySettingsStore store;
    // Up to a dozen keys, each in any section the program reads, with any text.
    const size_t keys = in.Byte() % 12;
    for (size_t i = 0; i < keys; ++i) {
        const uint8_t which = in.Byte();
        const std::wstring value = in.Text();
        switch (which % 3) {
        case 0: store.Write(kSettingsSection, kLanguageKey, value); break;
        case 1: store.Write(kSettingsSection, kMinToTrayKey, value); break;
        default:
            store.Write(FullBrightnessColors::SectionName(static_cast<uint8_t>((which >> 2) % 4)),
                        kColorKeys[(which >> 4) % 3], value);
            break;
        }
    }
    // A settings file that cannot be written (read-only folder): the program carries on.
    const bool writable = in.Byte() % 8 != 0;
    store.SetWritable(writable);

    CheckLanguage(store, in, writable);
    CheckMinToTray(store, writable);
    CheckColors(store, in, writable);
    CheckColors(store, in, writable);
    return 0;
}
