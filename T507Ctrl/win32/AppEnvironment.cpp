#include "win32/AppEnvironment.h"

#include <vector>

std::wstring ExecutablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);  // a long path was cut: ask again with room
    }
}

std::wstring DirectoryOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring ApplicationNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    return name;
}

UserLocale ReadUserLocale()
{
    wchar_t language[20] = {};
    wchar_t country[20] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, language, 20);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, country, 20);
    return {language, country};
}

bool CreateFileFromResourceIfMissing(const std::wstring& path, HINSTANCE module, const wchar_t* type, UINT id)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) return false;
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, found);
    if (bytes == nullptr) return false;

    // CREATE_NEW fails on anything already at the path; a link there is not followed.
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.Get(), bytes, size, &written, nullptr) != FALSE && written == size;
}

bool IsPlainFile(const std::wstring& path)
{
    UniqueKernelHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.Get(), &information)) return false;
    return (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
           information.nNumberOfLinks == 1;
}

bool SingleInstance::Claim(const std::wstring& name)
{
    UniqueKernelHandle mutex(CreateMutexW(nullptr, TRUE, name.c_str()));
    // Without a handle the name is taken too (another user's copy, a foreign object).
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return false;
    mutex_ = std::move(mutex);
    return true;
}

UINT ActivationMessage(const std::wstring& applicationName)
{
    return RegisterWindowMessageW((L"Lumivar utility: show " + applicationName).c_str());
}

void ActivateRunningCopy(const std::wstring& applicationName)
{
    const UINT message = ActivationMessage(applicationName);
    if (message == 0) return;
    // The running copy may take the foreground from this process, which has it now.
    AllowSetForegroundWindow(ASFW_ANY);
    // A hidden window (in the tray) has no title to be found by: ask every top-level window.
    PostMessageW(HWND_BROADCAST, message, 0, 0);
}

void SingleInstance::Release()
{
    if (!mutex_) return;
    ReleaseMutex(mutex_.Get());
    mutex_.Reset();
}
