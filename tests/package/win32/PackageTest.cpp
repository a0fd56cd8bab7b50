// The shipped program as the portable zip or the installer leaves it on a PC. Run by
// install.test.sh beside this file, with LUMIVAR_PACKAGE_DIR naming the folder that
// holds T507Ctrl.exe: ShippedProgram.* on the unpacked zip and on the installed copy,
// InstalledProgram.* in the Wine prefix the installer ran in.
#include "support/win32/ProgramProcess.h"

#include "LumivarVersion.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Copies each char into a wchar_t unchanged, so the result matches the source text only for ASCII
// input such as the version macros.
std::wstring Widen(const char* ascii) { return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii)); }

// The folder under test, ending with a backslash; empty when the variable is not set.
std::wstring PackageFolder()
{
    wchar_t folder[MAX_PATH] = {};
    // GetEnvironmentVariableW returns 0 when the variable is unset or empty, and the required
    // size, at least MAX_PATH, when the value does not fit; both cases give the empty result that
    // SetUp rejects.
    const DWORD length = ::GetEnvironmentVariableW(L"LUMIVAR_PACKAGE_DIR", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring path(folder, length);
    // A folder given without a closing backslash gets one, while one already ending in a backslash
    // is kept, so file names can be appended directly.
    if (path.back() != L'\\') path += L'\\';
    return path;
}

std::wstring Program() { return PackageFolder() + Widen(LUMIVAR_EXECUTABLE_NAME); }

bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class Package : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so every test below can rely on a non-empty
    // folder that ends in a backslash.
    void SetUp() override { ASSERT_FALSE(PackageFolder().empty()) << "LUMIVAR_PACKAGE_DIR names no folder"; }
};

// --- The executable's resources ---

class ShippedProgram : public Package {};

std::wstring VersionString(const std::vector<BYTE>& block, const std::wstring& name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
    // For string values VerQueryValueW reports the length in characters including the terminating
    // null, hence length - 1. The block 040904B0 is US English with Unicode, the pair the
    // translation check below expects.
    if (!::VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) return L"<missing>";
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST_F(ShippedProgram, VersionResourceNamesTheProductAndCarriesTheProjectVersion)
{
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(Program().c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in the program";
    std::vector<BYTE> block(size);
    ASSERT_TRUE(::GetFileVersionInfoW(Program().c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root path returns the fixed-size VS_FIXEDFILEINFO, whose signature field always holds
    // 0xFEEF04BD.
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two 16-bit parts, the first in the high word. For version 1.2.3 the
    // expected pair is 0x00010002 and 0x00030000, and the fourth part is 0.
    const DWORD high = MAKELONG(LUMIVAR_VERSION_MINOR, LUMIVAR_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, LUMIVAR_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileFlags & VS_FF_DEBUG, 0u);

    // The table of texts Explorer shows is found through the translation entry.
    WORD* translation = nullptr;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    ASSERT_GE(length, 4u);
    // 0x0409 with code page 1200 means US English in UTF-16, which names the StringFileInfo block
    // that VersionString reads.
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);

    const struct {
        const wchar_t* name;
        std::wstring expected;
    } texts[] = {
        {L"ProductName", L"Lumivar utility"},
        {L"CompanyName", Widen(LUMIVAR_COMPANY_NAME)},
        {L"FileDescription", Widen(LUMIVAR_FILE_DESCRIPTION)},
        {L"LegalCopyright", Widen(LUMIVAR_COPYRIGHT)},
        {L"OriginalFilename", L"T507Ctrl.exe"},
        {L"ProductVersion", Widen(LUMIVAR_VERSION_TEXT)},
        {L"FileVersion", Widen(LUMIVAR_VERSION_TEXT4)},
    };
    for (const auto& text : texts) {
        EXPECT_EQ(VersionString(block, text.name), text.expected) << text.name;
    }
}

TEST_F(ShippedProgram, ManifestNamesTheProjectVersion)
{
    // The manifest's version is written by hand; it must follow the project's.
    HMODULE module = ::LoadLibraryExW(Program().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    // Type 24 is RT_MANIFEST, and ID 1 is the manifest that Windows applies to an executable's
    // process.
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
    const std::string manifest(bytes, ::SizeofResource(module, found));
    ::FreeLibrary(module);
    // Adjacent string literals join the version macro into one search string.
    EXPECT_NE(manifest.find("name=\"Kadu.Lumivar.T507Ctrl\" version=\"" LUMIVAR_VERSION_TEXT4 "\""), std::string::npos)
        << manifest;
}

// --- What the installer set up ---

class InstalledProgram : public Package {
protected:
    // The installation folder without its closing backslash, as Windows shows it.
    std::wstring Folder() const
    {
        std::wstring folder = PackageFolder();
        // Drops the backslash that PackageFolder adds; SetUp has already ensured the string is not
        // empty.
        folder.pop_back();
        return folder;
    }
};

std::wstring RegistryText(HKEY key, const wchar_t* name)
{
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    // RRF_RT_REG_SZ makes RegGetValueW reject any other value type. Any failure, including text
    // longer than the 1024-character buffer, reads as <missing>, which never equals an expected
    // text.
    if (::RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return L"<missing>";
    return value;
}

DWORD RegistryNumber(HKEY key, const wchar_t* name)
{
    // 0xFFFFFFFF lies outside every range checked below, so a value that cannot be read fails its
    // expectation.
    DWORD value = 0xFFFFFFFF;
    DWORD size = sizeof value;
    ::RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

TEST_F(InstalledProgram, AppsAndFeaturesListsItWithItsUninstaller)
{
    HKEY key = nullptr;
    // KEY_WOW64_64KEY reads the 64-bit registry view whatever the bitness of this test.
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivar", 0,
                              KEY_READ | KEY_WOW64_64KEY, &key),
              ERROR_SUCCESS);
    const std::wstring folder = PackageFolder();
    const struct {
        const wchar_t* name;
        std::wstring expected;
    } texts[] = {
        {L"DisplayName", L"Lumivar utility"},
        {L"DisplayVersion", Widen(LUMIVAR_VERSION_TEXT)},
        {L"Publisher", Widen(LUMIVAR_COMPANY_NAME)},
        {L"InstallLocation", Folder()},
        {L"DisplayIcon", folder + L"T507Ctrl.exe,0"},
        {L"UninstallString", L"\"" + folder + L"Uninstall.exe\""},
        {L"QuietUninstallString", L"\"" + folder + L"Uninstall.exe\" /S"},
    };
    for (const auto& text : texts) {
        EXPECT_EQ(RegistryText(key, text.name), text.expected) << text.name;
    }
    EXPECT_EQ(RegistryNumber(key, L"NoModify"), 1u);
    EXPECT_EQ(RegistryNumber(key, L"NoRepair"), 1u);
    EXPECT_GT(RegistryNumber(key, L"EstimatedSize"), 100u);  // KiB
    EXPECT_LT(RegistryNumber(key, L"EstimatedSize"), 100000u);
    ::RegCloseKey(key);
    EXPECT_TRUE(FileExists(folder + L"Uninstall.exe"));
}

// The Start menu entry for every user, read as the shell reads it.
struct Shortcut {
    std::wstring target;
    std::wstring folder;
};

// Loads the .lnk through the shell's own link object, so the caller must have initialised COM
// first. Each step runs only if the ones before it succeeded, yet both fields are still assigned,
// possibly empty, when a step fails.
bool ReadShortcut(const std::wstring& path, Shortcut& shortcut)
{
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link)))) {
        return false;
    }
    IPersistFile* file = nullptr;
    bool read = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                SUCCEEDED(file->Load(path.c_str(), STGM_READ));
    wchar_t text[MAX_PATH] = {};
    // SLGP_RAWPATH returns the stored path without expanding environment variables.
    read = read && SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH));
    shortcut.target = text;
    // Cleared so that a failing GetWorkingDirectory leaves an empty folder rather than the
    // target's path.
    text[0] = L'\0';
    read = read && SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH));
    shortcut.folder = text;
    if (file != nullptr) file->Release();
    link->Release();
    return read;
}

TEST_F(InstalledProgram, StartMenuShortcutStartsItInItsFolderWhereItCreatesItsSettings)
{
    // COM is needed only to read the shortcut and is released before the program is started.
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    wchar_t programs[MAX_PATH] = {};
    // CSIDL_COMMON_PROGRAMS is the all-users Start menu Programs folder.
    ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs)));
    Shortcut shortcut;
    ASSERT_TRUE(ReadShortcut(std::wstring(programs) + L"\\Lumivar utility.lnk", shortcut));
    ::CoUninitialize();
    EXPECT_EQ(shortcut.target, Program());
    EXPECT_EQ(shortcut.folder, Folder());

    const std::wstring settings = PackageFolder() + L"settings.ini";
    // The settings file must be absent beforehand, so its contents after start-up show what the
    // program writes on its first run.
    ASSERT_FALSE(FileExists(settings)) << "a new installation brings no settings";
    // Started with the shortcut's target and working folder, as the shell would start it.
    ProgramProcess program(shortcut.target, shortcut.folder);
    ASSERT_TRUE(program.Started());
    ASSERT_NE(program.OpenMainWindow(), nullptr);
    EXPECT_EQ(ReadFileBytes(settings), "[Settings]\r\nLanguage=EN\r\nMinToTray=0\r\n");
    program.Close();
    EXPECT_TRUE(program.Exited(5000));
}

}  // namespace
