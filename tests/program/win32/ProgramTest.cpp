// T507Ctrl.exe as a black box: started as a process of its own from a folder of its
// own, looked at through its windows and its settings file.
#include "support/win32/ProgramProcess.h"
#include "support/win32/WindowTestSupport.h"

#include "resource.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The program as it is installed: the executable with its skin folder beside it.
void Install(const std::wstring& folder, const std::wstring& name)
{
    const std::wstring built = ProgramFolder();
    ::CopyFileW((built + L"T507Ctrl.exe").c_str(), (folder + name).c_str(), FALSE);
    ::CreateDirectoryW((folder + L"res").c_str(), nullptr);
    WIN32_FIND_DATAW file{};
    HANDLE search = ::FindFirstFileW((built + L"res\\*.png").c_str(), &file);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        ::CopyFileW((built + L"res\\" + file.cFileName).c_str(), (folder + L"res\\" + file.cFileName).c_str(), FALSE);
    } while (::FindNextFileW(search, &file));
    ::FindClose(search);
}

void WriteFile(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The program installed as above in `folder` and started there.
std::wstring Installed(const std::wstring& folder, const std::wstring& name)
{
    Install(folder, name);
    return folder + name;
}

class Program : public ProgramProcess {
public:
    Program(const std::wstring& folder, const std::wstring& name) : ProgramProcess(Installed(folder, name), folder) {}
};

class ProgramRun : public ::testing::Test {
protected:
    std::wstring Settings() const { return folder.Path() + L"settings.ini"; }
    TemporaryFolder folder;
};

TEST_F(ProgramRun, CreatesTheSettingsFileAndWritesBothKeys)
{
    Program program(folder.Path(), L"T507Ctrl.exe");
    ASSERT_TRUE(program.Started());
    ASSERT_NE(program.WaitForWindow(L"Lumivar utility"), nullptr);
    EXPECT_EQ(ReadFileBytes(Settings()), "[Settings]\r\nLanguage=EN\r\nMinToTray=0\r\n");
    program.Close();
    EXPECT_TRUE(program.Exited(5000));
}

TEST_F(ProgramRun, EmptySettingsFileStartsWithTheTemplateBytes)
{
    // The template itself, before the keys are written, as a new file gets it.
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_SETTINGS_TEMPLATE), L"OWNER_DATA");
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(nullptr, found)));
    EXPECT_EQ(std::string(bytes, ::SizeofResource(nullptr, found)), "[Settings]\n");
}

TEST_F(ProgramRun, StoredValuesAreNormalised)
{
    WriteFile(Settings(), "[Settings]\r\nLanguage=zh\r\nMinToTray=yes\r\n");
    Program program(folder.Path(), L"T507Ctrl.exe");
    ASSERT_NE(program.WaitForWindow(L"Lumivar utility"), nullptr);
    EXPECT_EQ(ReadFileBytes(Settings()), "[Settings]\r\nLanguage=ZH\r\nMinToTray=1\r\n");
    program.Close();
}

// Waits up to five seconds for the window to be shown or hidden.
bool BecomesVisible(HWND window, bool visible)
{
    for (int i = 0; i < 50; ++i) {
        if ((::IsWindowVisible(window) != FALSE) == visible) return true;
        ::Sleep(100);
    }
    return false;
}

TEST_F(ProgramRun, SecondCopyBringsTheFirstOutOfTheTrayAndEnds)
{
    WriteFile(Settings(), "[Settings]\r\nLanguage=EN\r\nMinToTray=1\r\n");
    Program first(folder.Path(), L"T507Ctrl.exe");
    HWND main = first.OpenMainWindow();
    ASSERT_NE(main, nullptr);
    ::PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(BecomesVisible(main, false));   // in the tray

    Program second(folder.Path(), L"T507Ctrl.exe");
    ASSERT_TRUE(second.Started());
    EXPECT_TRUE(second.Exited(10000));
    EXPECT_TRUE(BecomesVisible(main, true));
    EXPECT_FALSE(::IsIconic(main));
    EXPECT_FALSE(first.Exited(0));

    Program renamed(folder.Path(), L"T507CtrlCopy.exe");
    EXPECT_NE(renamed.WaitForWindow(L"Lumivar utility"), nullptr);
    EXPECT_FALSE(renamed.Exited(0));
    renamed.Close();
    first.Close();
}

// The program as every owner gets it: the machine's own HID stack, no port-access
// library beside it and no NVIDIA driver, as on this machine under Wine.
TEST_F(ProgramRun, StartsToItsWindowWithNoMessageBoxAndSaysDeviceNotFoundInRed)
{
    Program program(folder.Path(), L"T507Ctrl.exe");
    HWND main = program.OpenMainWindow();
    ASSERT_NE(main, nullptr);
    // A box would come up before the window or during its first second.
    for (int i = 0; i < 15; ++i) {
        const std::vector<HWND> shown = program.VisibleWindows();
        ASSERT_EQ(shown.size(), 1u) << "a window besides the main one: " << [&] {
            std::string titles;
            for (HWND w : shown) {
                const std::wstring t = WindowText(w);
                titles += "'" + std::string(t.begin(), t.end()) + "' ";
            }
            return titles;
        }();
        ::Sleep(100);
    }
    HWND status = ::GetDlgItem(main, IDC_STATUS);
    EXPECT_TRUE(::IsWindowVisible(status));
    EXPECT_EQ(WindowText(status), L"Device not found!");

    // Another process's window is read from the screen, where it is shown.
    RECT rect{};
    ::GetWindowRect(status, &rect);
    HDC screen = ::GetDC(nullptr);
    bool red = false;
    for (int y = rect.top; y < rect.bottom && !red; ++y) {
        for (int x = rect.left; x < rect.right && !red; ++x) {
            const COLORREF pixel = ::GetPixel(screen, x, y);
            red = GetRValue(pixel) > 180 && GetGValue(pixel) < 80 && GetBValue(pixel) < 80;
        }
    }
    ::ReleaseDC(nullptr, screen);
    EXPECT_TRUE(red);
    program.Close();
    EXPECT_TRUE(program.Exited(5000));
}

}  // namespace
