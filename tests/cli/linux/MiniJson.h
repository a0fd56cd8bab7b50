/*
 * Parses a JSON text into a tree of Value nodes so tests can read what a command prints. Parser
 * holds a reference to the text and a read index. ParseValue advances the index, recursing into
 * arrays and objects, with Skip eating whitespace between tokens and ParseString reading quoted
 * text. Parse succeeds only when one value is followed by nothing but whitespace. The free Parse
 * builds a temporary Parser, so the text needs to live only for that call. Key lookups on a
 * missing member give a null Value, while index lookups throw when out of range.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Just enough JSON to read what the command prints: strict enough that a stray comma,
// a bad escape or a control character in a string fails the parse.
namespace minijson {

// One node whose kind says which field holds its content; the other fields keep their defaults,
// e.g. a string node leaves number at 0 and items empty.
struct Value {
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Value> items;
    std::map<std::string, Value> members;

    const Value& operator[](const std::string& key) const
    {
        // One shared null Value is returned for every absent key, so chained lookups such as
        // v["a"]["b"] on missing members end at a kNull node instead of throwing.
        static const Value missing;
        const auto it = members.find(key);
        return it == members.end() ? missing : it->second;
    }
    // Unlike the key lookup, at throws std::out_of_range for an index past the end.
    const Value& operator[](size_t index) const { return items.at(index); }
    bool Has(const std::string& key) const { return members.count(key) != 0; }
};

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    std::optional<Value> Parse()
    {
        Value v;
        if (!ParseValue(v)) return std::nullopt;
        Skip();
        // Any text left after the value, such as a second value, fails the whole parse.
        if (i_ != s_.size()) return std::nullopt;
        return v;
    }

private:
    // Only the four JSON whitespace characters count: space, newline, tab and carriage return.
    void Skip()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
    }
    bool Literal(const char* word)
    {
        const std::string w(word);
        // compare clips the count at the end of the text, so a cut-off word such as "tru" at the
        // end compares unequal rather than reading past it.
        if (s_.compare(i_, w.size(), w) != 0) return false;
        i_ += w.size();
        return true;
    }
    bool ParseString(std::string& out)
    {
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        ++i_;
        while (i_ < s_.size() && s_[i_] != '"') {
            const auto c = static_cast<unsigned char>(s_[i_]);
            // Raw bytes below 0x20 must arrive escaped, so one inside a string fails the parse.
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++i_ >= s_.size()) return false;
                const char e = s_[i_];
                if (e == 'u') {
                    // The four hex digits after the u must all lie inside the text: with the u at
                    // index 10, a 15-character text holds digits at 11 to 14 and passes, while a
                    // 14-character text fails.
                    if (i_ + 4 >= s_.size()) return false;
                    // Reads the four characters as a base-16 number, e.g. 001f gives 31.
                    const long code = std::strtol(s_.substr(i_ + 1, 4).c_str(), nullptr, 16);
                    if (code >= 0x80) return false;   // the command escapes only control characters
                    // Codes are stored as single bytes, never as multi-byte sequences.
                    out.push_back(static_cast<char>(code));
                    // Leaves i_ on the last hex digit; the shared ++i_ below steps past it.
                    i_ += 4;
                } else if (e == '"' || e == '\\' || e == '/') {
                    out.push_back(e);
                } else if (e == 'n') {
                    out.push_back('\n');
                } else {
                    // Any other escape letter, including b, f, r and t, fails the parse.
                    return false;
                }
                ++i_;
                continue;
            }
            out.push_back(static_cast<char>(c));
            ++i_;
        }
        // The text ended before a closing quote.
        if (i_ >= s_.size()) return false;
        // Steps past the closing quote so the caller resumes after the string.
        ++i_;
        return true;
    }
    bool ParseValue(Value& v)
    {
        Skip();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '{') {
            v.kind = Value::Kind::kObject;
            ++i_;
            Skip();
            // Empty object: the comma operator advances past the brace and then returns true.
            if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
            for (;;) {
                Skip();
                std::string key;
                if (!ParseString(key)) return false;
                Skip();
                if (i_ >= s_.size() || s_[i_++] != ':') return false;
                Value member;
                // A key repeated within one object fails the parse instead of overwriting the
                // first value.
                if (!ParseValue(member) || v.members.count(key) != 0) return false;
                v.members[key] = std::move(member);
                Skip();
                if (i_ < s_.size() && s_[i_] == ',') { ++i_; continue; }
                if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
                // Anything else after a member fails, end of text included; a trailing comma fails
                // too, because the next ParseString needs a quote.
                return false;
            }
        }
        if (c == '[') {
            v.kind = Value::Kind::kArray;
            ++i_;
            Skip();
            // Empty array; a trailing comma before ] fails in ParseValue, which accepts no ] as a
            // value.
            if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
            for (;;) {
                Value item;
                if (!ParseValue(item)) return false;
                v.items.push_back(std::move(item));
                Skip();
                if (i_ < s_.size() && s_[i_] == ',') { ++i_; continue; }
                if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
                return false;
            }
        }
        if (c == '"') {
            v.kind = Value::Kind::kString;
            return ParseString(v.text);
        }
        if (Literal("true")) { v.kind = Value::Kind::kBool; v.boolean = true; return true; }
        if (Literal("false")) { v.kind = Value::Kind::kBool; return true; }
        // kind already defaults to kNull on the fresh Value each caller passes, so null only needs
        // consuming.
        if (Literal("null")) return true;
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t used = 0;
            v.kind = Value::Kind::kNumber;
            // stod parses from the current position and reports how many characters it used, e.g.
            // "12.5]" uses 4 and leaves i_ on the bracket.
            v.number = std::stod(s_.substr(i_), &used);
            i_ += used;
            return true;
        }
        return false;
    }

    // A reference, not a copy: the Parser must not outlive the string it was given.
    const std::string& s_;
    // Read position into s_; it only moves forward and never passes s_.size().
    size_t i_ = 0;
};

inline std::optional<Value> Parse(const std::string& text) { return Parser(text).Parse(); }

}  // namespace minijson
