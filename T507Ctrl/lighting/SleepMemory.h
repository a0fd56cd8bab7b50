#pragma once

#include "link/HandleConfig.h"

#include <optional>
#include <string>
#include <vector>

// What the lights showed before a sleep, as text for a file kept until the resume:
// one record per location, its eleven wire bytes in hexadecimal, separated by spaces.
inline constexpr size_t kMaxRememberedLocations = 16;

std::wstring FormatSleepMemory(const std::vector<HandleConfig>& records);

// The records of such a text; nothing for anything else (empty, a record of another
// length, a character that is not a hexadecimal digit, more than the maximum).
std::optional<std::vector<HandleConfig>> ParseSleepMemory(const std::wstring& text);

// Characters the text of the maximum number of records takes.
inline constexpr size_t kSleepMemoryCapacity = kMaxRememberedLocations * (2 * HandleConfig::kWireRecordSize + 1) + 1;
