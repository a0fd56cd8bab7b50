/*
 * Translates between command-line words and lighting values: mode names indexed by mode number,
 * location names, colour preset names and hexadecimal RGB colours. Names compare without regard to
 * ASCII letter case, and each list function joins its table with commas in table order, such as
 * "STATIC, BREATHE, ...".
 */
#include "linux/CliVocabulary.h"

#include "lighting/LightingModes.h"

#include <array>
#include <cstdio>

namespace {

// Indexed by mode number, so its order must follow the mode numbers; it holds kModeCount names.
constexpr std::array<const char*, kModeCount> kModeNames = {"STATIC", "BREATHE", "FADE", "CYCLE",
                                                            "WINK",   "SLIDE",   "RAINBOW"};

// The names of the colour plate's presets 1..8, in preset order.
constexpr std::array<const char*, kPresetCount> kColorNames = {"red",   "white", "cyan",   "blue",
                                                              "green", "amber", "orange", "pink"};

// Lengths must be equal; only ASCII letters are folded to upper case, and every other byte must
// match exactly.
bool SameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ModeName(int mode)
{
    // A mode out of range is shown by number, e.g. 9 gives "MODE 9".
    if (mode >= 0 && mode < kModeCount) return kModeNames[static_cast<size_t>(mode)];
    return "MODE " + std::to_string(mode);
}

std::optional<int> ModeFromName(std::string_view name)
{
    // Gives the index of the first name matching without regard to case, e.g. "breathe" gives 1.
    for (int mode = 0; mode < kModeCount; ++mode) {
        if (SameWord(name, kModeNames[static_cast<size_t>(mode)])) return mode;
    }
    return std::nullopt;
}

std::string ModeNameList()
{
    std::string list;
    for (const char* name : kModeNames) list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

std::string LocationName(int location)
{
    if (location == 0) return "BRYMO LOGO";
    if (location == 1) return "EDGE LED";
    // Locations other than 0 and 1 are shown by number.
    return "LOCATION " + std::to_string(location);
}

std::optional<ChannelBytes> ParseColor(std::string_view text)
{
    // Preset names are tried before hex digits; "Amber" gives PresetColor(6).
    for (int preset = 1; preset <= kPresetCount; ++preset) {
        if (SameWord(text, kColorNames[static_cast<size_t>(preset - 1)])) return PresetColor(preset);
    }
    // One leading '#' is optional and either letter case is accepted. Example: "#FF8000" gives red
    // 0xFF, green 0x80, blue 0x00; five or seven digits give nothing.
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    uint8_t bytes[3];
    for (size_t i = 0; i < 3; ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return ChannelBytes{bytes[0], bytes[1], bytes[2]};
}

std::string ColorNameList()
{
    std::string list;
    for (const char* name : kColorNames) list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

std::string FormatColor(ChannelBytes color)
{
    // Eight bytes hold '#', six digits and the terminator; digits are upper case, e.g. {255, 128,
    // 0} gives "#FF8000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color.red, color.green, color.blue);
    return text;
}

std::string NameOfColor(ChannelBytes color)
{
    // The name of the first preset equal to the colour, or an empty string when none is.
    for (int preset = 1; preset <= kPresetCount; ++preset) {
        if (PresetColor(preset) == color) return kColorNames[static_cast<size_t>(preset - 1)];
    }
    return {};
}
