#pragma once

#include "lighting/Color.h"

#include <optional>
#include <string>
#include <string_view>

// The words of the command line: the panel's mode and location names, colour names
// (the eight colours of the colour plate) and colour numbers.

// "STATIC" .. "RAINBOW" for 0..6, upper case as on the panel; "MODE <n>" for others.
std::string ModeName(int mode);
// A mode name in any case; nothing for an unknown one.
std::optional<int> ModeFromName(std::string_view name);
std::string ModeNameList();   // "STATIC, BREATHE, ..."

// "BRYMO LOGO", "EDGE LED"; "LOCATION <n>" for others.
std::string LocationName(int location);

// "#RRGGBB" or "RRGGBB" (hexadecimal digits in any case) or a colour name in any case.
std::optional<ChannelBytes> ParseColor(std::string_view text);
std::string ColorNameList();  // "red, white, ..."
// "#RRGGBB" in upper case.
std::string FormatColor(ChannelBytes color);
// The plate colour's name, or an empty text.
std::string NameOfColor(ChannelBytes color);
