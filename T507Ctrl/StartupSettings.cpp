/*
 * Works out the startup settings of section "Settings" through a SettingsStore. The language code
 * comes from the stored value or, when none is stored, from the user's locale, and it is written
 * back. On/off flags count any stored value except "0" as on. Every read asks for kValueCapacity
 * characters.
 */
#include "StartupSettings.h"

namespace {

constexpr size_t kValueCapacity = 20;

}  // namespace

std::wstring ToUpperAscii(std::wstring text)
{
    for (wchar_t& c : text) {
        // Only ASCII a to z change; every other character is left as it is.
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return text;
}

std::wstring ResolveLanguage(SettingsStore& settings, const std::function<UserLocale()>& readLocale)
{
    std::wstring language = settings.Read(kSettingsSection, kLanguageKey, L"", kValueCapacity);
    std::wstring country;
    if (language.empty() && readLocale) {
        const UserLocale locale = readLocale();
        // The locale's codes are cut to kValueCapacity - 1 characters, the room a read of that
        // capacity has beside its terminator.
        language = locale.language.substr(0, kValueCapacity - 1);
        country = locale.country.substr(0, kValueCapacity - 1);
    }
    language = ToUpperAscii(language);
    country = ToUpperAscii(country);

    std::wstring code = language;
    // For example, locale "zh"/"tw" becomes "ZH"/"TW" and is stored as "EN". A stored "zh" stays
    // "ZH", because country is empty whenever the language was read from the store.
    if (language.empty() || (language == L"ZH" && country == L"TW")) code = L"EN";
    settings.Write(kSettingsSection, kLanguageKey, code);
    return code;
}

std::wstring TextLanguage(const std::wstring& languageCode)
{
    return languageCode == L"ZH" ? L"ZH" : L"EN";
}

bool ReadSettingsFlag(SettingsStore& settings, const wchar_t* key)
{
    return settings.Read(kSettingsSection, key, L"0", kValueCapacity) != L"0";
}

bool ResolveMinToTray(SettingsStore& settings)
{
    const bool minToTray = ReadSettingsFlag(settings, kMinToTrayKey);
    settings.Write(kSettingsSection, kMinToTrayKey, minToTray ? L"1" : L"0");
    return minToTray;
}
