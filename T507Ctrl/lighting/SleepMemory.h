#pragma once

#include "link/HandleConfig.h"

#include <string>
#include <vector>

// What the lights showed before a sleep, as text for a file kept until the resume:
// one record per location, its eleven wire bytes in hexadecimal, separated by spaces.
inline constexpr size_t kMaxRememberedLocations = 16;

std::wstring FormatSleepMemory(const std::vector<HandleConfig>& records);

// The records of such a text; false (records unchanged) for anything else (empty, a
// record of another length, a character that is not a hexadecimal digit, more than the
// maximum).
bool ParseSleepMemory(const std::wstring& text, std::vector<HandleConfig>& records);

// Characters the text of the maximum number of records takes.
inline constexpr size_t kSleepMemoryCapacity = kMaxRememberedLocations * (2 * HandleConfig::kWireRecordSize + 1) + 1;
