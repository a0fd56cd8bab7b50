/*
 * Reads and writes a location's full-brightness colour in the settings section
 * FullBrightnessColors names for it, under the keys maxR, maxG and maxB; Stored reads one key back
 * from the in-memory store.
 */
#pragma once

#include "base/SettingsStore.h"
#include "lighting/FullBrightnessColors.h"
#include "sim/MemorySettingsStore.h"

#include <cstdint>
#include <string>

// The full-brightness colour of a location as "settings.ini" keeps it ("hanlde_%d").
namespace storedcolors {

inline std::wstring Stored(const MemorySettingsStore& settings, uint8_t location, const wchar_t* key)
{
    return settings.Value(FullBrightnessColors::SectionName(location), key);
}

inline void Store(SettingsStore& settings, uint8_t location, const wchar_t* r, const wchar_t* g, const wchar_t* b)
{
    const std::wstring section = FullBrightnessColors::SectionName(location);
    settings.Write(section, L"maxR", r);
    settings.Write(section, L"maxG", g);
    settings.Write(section, L"maxB", b);
}

}  // namespace storedcolors
