/*
 * Reads and writes values of the INI file at path_ through the Win32 private-profile calls. A
 * store made untrusted answers each read with the default and fails each write.
 */
#include "base/win32/ProfileSettingsStore.h"

#include <windows.h>

#include <vector>

std::wstring ProfileSettingsStore::Read(const std::wstring& section, const std::wstring& key,
                                        const std::wstring& defaultValue, size_t capacity)
{
    // Zero capacity leaves no room even for the terminator.
    if (capacity == 0) return {};
    if (!trusted_) return defaultValue.substr(0, capacity - 1);
    std::vector<wchar_t> buffer(capacity, L'\0');
    const DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                                  static_cast<DWORD>(capacity), path_.c_str());
    // The returned length excludes the terminator, so the value is cut to what fit in capacity - 1
    // characters.
    return std::wstring(buffer.data(), length);
}

bool ProfileSettingsStore::Write(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    if (!trusted_) return false;
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path_.c_str()) != FALSE;
}
