#pragma once

#include "base/SettingsStore.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// "settings.ini" as a UTF-8 file on Linux, with the semantics of the private-profile
// functions: section and key names compare without regard to ASCII case, values lose
// surrounding blanks and one pair of surrounding quotes, and a write keeps every other
// line of the file as it was. A write replaces the file in one rename, so a crash or a
// full disk never leaves half a file; a missing or damaged file reads as defaults.
class IniFileSettingsStore final : public SettingsStore {
public:
    // Larger files are not settings: they are read as empty and never rewritten.
    static constexpr size_t kMaxFileBytes = 1 << 20;

    explicit IniFileSettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

    std::wstring Read(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue,
                      size_t capacity) override;
    bool Write(const std::wstring& section, const std::wstring& key, const std::wstring& value) override;

    const std::filesystem::path& File() const { return file_; }

    // The value of key in section of the file's text, if the key is there.
    static bool Lookup(std::string_view text, const std::string& section, const std::string& key, std::string& value);
    // The text with key set to value in section (added where missing). The value is
    // taken as it stands in the file (see StoredValue).
    static std::string WithValue(std::string_view text, const std::string& section, const std::string& key,
                                 const std::string& value);
    // Names a read finds again: no line break or NUL, no blanks at either end (the reader
    // trims them), no ']' in a section name, no '=' in a key, no key that starts like a
    // comment (';') or a section ('[').
    static bool FindableSection(std::string_view name);
    static bool FindableKey(std::string_view name);
    // A value as the file keeps it so that a read gives it back: inside quotes when the
    // reader would change it (blanks at its ends, one pair of quotes around it).
    static std::string StoredValue(const std::string& value);
    // A value without a line break or NUL, which one line of the file can hold.
    static bool StorableValue(std::string_view value);

private:
    enum class Load { kMissing, kRead, kRefused };
    Load LoadText(std::string& text) const;

    const std::filesystem::path file_;
};
