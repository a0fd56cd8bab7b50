/*
 * Reads and rewrites a UTF-8 settings file by working on its whole text in memory. LoadText brings
 * the file in, bounded by kMaxFileBytes, and SplitLines cuts it into lines that keep their
 * offsets. SectionOf and EntryOf recognise headers and key=value entries, and Lookup and WithValue
 * walk those lines, tracking whether each one lies in the wanted section. Read falls back to the
 * default and cuts to the caller's capacity. Write refuses any name or value a later read could
 * not find again, then splices one entry into the text and hands the whole result to ReplaceFile.
 */
#include "linux/IniFileSettingsStore.h"

#include "linux/ReplaceFile.h"
#include "linux/Utf8.h"

#include <fstream>

namespace {

// Starting text when the file is missing: a section of this name gets the entry under this header,
// and any other section is appended after it.
constexpr char kNewFile[] = "[Settings]\n";

// '\n' is absent because SplitLines already removed it, while '\r' is present so the lines of a
// CRLF file trim cleanly.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Folds only ASCII letters, so "Key" matches "KEY" but the bytes of a multibyte UTF-8 character
// must match exactly.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

struct Line {
    std::string_view text;   // without its line end
    size_t begin = 0;        // offset of the line in the file
    size_t end = 0;          // offset after its line end
};

// The offsets let WithValue splice by position: "a\nb" gives {"a",0,2} and {"b",2,3}, so a last
// line without '\n' ends at text.size(). Empty text gives no lines.
std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        lines.push_back({text.substr(start, end - start), start, next});
        start = next;
    }
    return lines;
}

// "[name]" gives the name.
bool SectionOf(std::string_view line, std::string_view& name)
{
    // Whatever follows the first ']' is ignored, so "[Net] ; note" names "Net", and "[]" names the
    // empty section.
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return false;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    name = Trim(line.substr(1, close - 1));
    return true;
}

// "key = value" gives both; comments and other lines give nothing.
bool EntryOf(std::string_view line, std::string_view& key, std::string_view& value)
{
    const std::string_view trimmed = Trim(line);
    // Lines starting with '[' are left to SectionOf, even malformed ones. The key ends at the
    // first '=', so a value may hold '='. Only one pair of matching quotes is removed: "Name = ' x
    // '" gives "Name" and " x ".
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return false;
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) return false;
    key = Trim(trimmed.substr(0, equals));
    value = Trim(trimmed.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return true;
}

// A name that would break the file's lines cannot be stored.
bool Storable(std::string_view text)
{
    return text.find('\n') == std::string_view::npos && text.find('\r') == std::string_view::npos &&
           text.find('\0') == std::string_view::npos;
}

}  // namespace

// inSection is re-evaluated at every header, so later sections with the same name are searched
// too, and the first matching key in file order wins.
bool IniFileSettingsStore::Lookup(std::string_view text, const std::string& section, const std::string& key,
                                  std::string& value)
{
    bool inSection = false;
    for (const Line& line : SplitLines(text)) {
        std::string_view name;
        if (SectionOf(line.text, name)) {
            inSection = SameName(name, section);
            continue;
        }
        std::string_view foundKey;
        std::string_view foundValue;
        if (inSection && EntryOf(line.text, foundKey, foundValue) && SameName(foundKey, key)) {
            value = std::string(foundValue);
            return true;
        }
    }
    return false;
}

// The entry is written as "key=value" with no blanks. insertAt moves past each non-blank line, so
// blank lines at a section's end stay after a new entry: "[S]\na=1\n\n[T]\n" with b=v gives
// "[S]\na=1\nb=v\n\n[T]\n".
std::string IniFileSettingsStore::WithValue(std::string_view text, const std::string& section, const std::string& key,
                                            const std::string& value)
{
    const std::string entry = key + "=" + value + "\n";
    bool inSection = false;
    bool sawSection = false;
    size_t insertAt = std::string_view::npos;   // after the last non-blank line of the section
    for (const Line& line : SplitLines(text)) {
        std::string_view name;
        if (SectionOf(line.text, name)) {
            // Stopping here also keeps insertAt inside the first matching section.
            if (inSection) break;   // the key is not in the first matching section
            inSection = SameName(name, section);
            if (inSection) {
                sawSection = true;
                insertAt = line.end;
            }
            continue;
        }
        if (!inSection) continue;
        std::string_view foundKey;
        std::string_view foundValue;
        if (EntryOf(line.text, foundKey, foundValue) && SameName(foundKey, key)) {
            // The whole old line, with its line end, is replaced, so a CRLF line becomes LF and an
            // unterminated last line gains '\n'.
            std::string out(text.substr(0, line.begin));
            out += entry;
            out += text.substr(line.end);
            return out;
        }
        if (!Trim(line.text).empty()) insertAt = line.end;
    }

    std::string out(text);
    if (sawSection) {
        // A last line without its line end gets one before the new entry.
        std::string head(text.substr(0, insertAt));
        if (!head.empty() && head.back() != '\n') head += '\n';
        return head + entry + std::string(text.substr(insertAt));
    }
    // No matching section: a new one is appended at the end, after terminating the previous last
    // line.
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += "[" + section + "]\n" + entry;
    return out;
}

bool IniFileSettingsStore::FindableSection(std::string_view name)
{
    return !name.empty() && Storable(name) && Trim(name) == name && name.find(']') == std::string_view::npos;
}

bool IniFileSettingsStore::FindableKey(std::string_view name)
{
    return !name.empty() && Storable(name) && Trim(name) == name && name.find('=') == std::string_view::npos &&
           name.front() != ';' && name.front() != '[';
}

// Quotes when the reader would otherwise alter the value: " a" is stored as "\" a\"", and "'x'" as
// "\"'x'\"", so the reader strips only the outer pair.
std::string IniFileSettingsStore::StoredValue(const std::string& value)
{
    const bool quotedAlready = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                               value.back() == value.front();
    return Trim(value) != value || quotedAlready ? "\"" + value + "\"" : value;
}

bool IniFileSettingsStore::StorableValue(std::string_view value) { return Storable(value); }

IniFileSettingsStore::Load IniFileSettingsStore::LoadText(std::string& text) const
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file_, error);
    // A failing size splits into a file that is absent and one that is present but unreadable,
    // such as a directory or a file without permission. Write never replaces the latter.
    if (error) return std::filesystem::exists(file_, error) ? Load::kRefused : Load::kMissing;
    if (size > kMaxFileBytes) return Load::kRefused;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return Load::kRefused;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Checked again after reading, because the file may have grown since file_size.
    return text.size() <= kMaxFileBytes ? Load::kRead : Load::kRefused;
}

std::wstring IniFileSettingsStore::Read(const std::wstring& section, const std::wstring& key,
                                        const std::wstring& defaultValue, size_t capacity)
{
    // The capacity counts a terminator, as in the private-profile buffers: 16 yields at most 15
    // characters, and 0 yields nothing.
    if (capacity == 0) return {};
    std::string text;
    std::string value;
    std::wstring result = defaultValue;
    if (LoadText(text) == Load::kRead && Lookup(text, Utf8FromWide(section), Utf8FromWide(key), value)) {
        result = WideFromUtf8(value);
    }
    return result.substr(0, capacity - 1);
}

bool IniFileSettingsStore::Write(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    const std::string narrowSection = Utf8FromWide(section);
    const std::string narrowKey = Utf8FromWide(key);
    const std::string narrowValue = Utf8FromWide(value);
    // Checked before the file is touched, so a refused name or value leaves it as it was.
    if (!FindableSection(narrowSection) || !FindableKey(narrowKey) || !Storable(narrowValue)) return false;

    std::string text;
    switch (LoadText(text)) {
    case Load::kMissing: text = kNewFile; break;
    case Load::kRead: break;
    // An oversized or unreadable file is never overwritten.
    case Load::kRefused: return false;
    }
    const std::string updated = WithValue(text, narrowSection, narrowKey, StoredValue(narrowValue));

    return ReplaceFile(file_, updated, 0644);
}
