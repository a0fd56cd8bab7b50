#pragma once

#include "base/SettingsStore.h"

#include <string>

// "settings.ini" through GetPrivateProfileStringW and WritePrivateProfileStringW.
// A store that is not to be trusted (a link planted at the path) reads as defaults and
// refuses every write: the values of this run stay in memory.
class ProfileSettingsStore final : public SettingsStore {
public:
    explicit ProfileSettingsStore(std::wstring path, bool trusted = true) : path_(std::move(path)), trusted_(trusted) {}

    std::wstring Read(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue,
                      size_t capacity) override;
    bool Write(const std::wstring& section, const std::wstring& key, const std::wstring& value) override;

    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    bool trusted_;
};
