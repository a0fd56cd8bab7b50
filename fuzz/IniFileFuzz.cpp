// The Linux settings file's reader and writer on any file text: a write followed by a
// read gives the written value back, and the write keeps every other byte of the file
// (it replaces at most the one line that held the key). Names a read could never find
// are refused, as the store refuses them.
#include "FuzzInput.h"

#include "linux/IniFileSettingsStore.h"

#include <string>

namespace {

std::string Piece(FuzzInput& in)
{
    const std::vector<uint8_t> bytes = in.Bytes(in.Byte() % 24);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const std::string section = Piece(in);
    const std::string key = Piece(in);
    const std::string value = Piece(in);
    const std::vector<uint8_t> rest = in.Rest();
    const std::string text(rest.begin(), rest.end());

    std::string before;
    IniFileSettingsStore::Lookup(text, section, key, before);   // any text is read without harm
    if (!IniFileSettingsStore::FindableSection(section) || !IniFileSettingsStore::FindableKey(key) ||
        !IniFileSettingsStore::StorableValue(value)) {
        return 0;
    }
    const std::string updated =
        IniFileSettingsStore::WithValue(text, section, key, IniFileSettingsStore::StoredValue(value));
    std::string after;
    FUZZ_CHECK(IniFileSettingsStore::Lookup(updated, section, key, after));
    FUZZ_CHECK(after == value);

    // Every other byte kept: what the write took out of the text is at most one line.
    size_t head = 0;
    while (head < text.size() && head < updated.size() && text[head] == updated[head]) ++head;
    size_t tail = 0;
    while (tail < text.size() - head && tail < updated.size() - head &&
           text[text.size() - 1 - tail] == updated[updated.size() - 1 - tail]) {
        ++tail;
    }
    const std::string removed = text.substr(head, text.size() - head - tail);
    FUZZ_CHECK(removed.find('\n') == std::string::npos || removed.find('\n') == removed.size() - 1);

    // Writing the same value again changes nothing.
    FUZZ_CHECK(IniFileSettingsStore::WithValue(updated, section, key, IniFileSettingsStore::StoredValue(value)) ==
               updated);
    return 0;
}
