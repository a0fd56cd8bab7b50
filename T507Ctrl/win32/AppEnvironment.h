#pragma once

#include "StartupSettings.h"
#include "base/win32/UniqueHandle.h"

#include <windows.h>

#include <string>

// Where the program runs from and what the user's system says, as the start-up needs it.

// Full path of the running executable.
std::wstring ExecutablePath();
// Everything up to and including the path's last backslash.
std::wstring DirectoryOf(const std::wstring& path);
// The file name without directory and extension: the single-instance mutex's name.
std::wstring ApplicationNameOf(const std::wstring& path);

// The user default locale's ISO 639 language and ISO 3166 country.
UserLocale ReadUserLocale();

// Creates the file with the bytes of a resource when nothing exists at the path: not
// even a link, which is never followed (the program runs elevated, and its folder may
// be one its user can write). False when nothing was written (something there,
// resource missing, write failed).
bool CreateFileFromResourceIfMissing(const std::wstring& path, HINSTANCE module, const wchar_t* type, UINT id);

// The path names a plain file: no reparse point (a symbolic link, a junction) and no
// second name (a hard link) through which its reads and writes would reach another file.
bool IsPlainFile(const std::wstring& path);

// The registered message by which a second start asks the running copy of the same
// executable to bring its window back.
UINT ActivationMessage(const std::wstring& applicationName);
// Asks the running copy to come to the front (also out of the tray).
void ActivateRunningCopy(const std::wstring& applicationName);

// Holds the named mutex that keeps a second copy of the program from running.
class SingleInstance {
public:
    // False when another copy holds the name (nothing is claimed then). Creating the
    // mutex is the test: no other copy can claim the name between a look and a claim.
    bool Claim(const std::wstring& name);
    void Release();
    ~SingleInstance() { Release(); }

private:
    UniqueKernelHandle mutex_;
};
