#include "support/win32/ProgramProcess.h"
#include "support/win32/WindowTestSupport.h"
#include "win32/DesktopShell.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// What the desktop's shell opens is started by the desktop's process, with the
// desktop's environment: a variable of this process never reaches it. (A program
// started by this process, elevated as the utility is, would inherit it.)
TEST(DesktopShell, OpensInTheDesktopsProcessNotInThisOne)
{
    ASSERT_TRUE(::SetEnvironmentVariableW(L"LUMIVAR_STARTED_BY_US", L"1"));
    TemporaryFolder folder;
    const std::wstring answer = folder.Path() + L"started-by.txt";
    const std::wstring command = L"/c if defined LUMIVAR_STARTED_BY_US (echo this process>\"" + answer +
                                 L"\") else (echo the desktop>\"" + answer + L"\")";
    ASSERT_TRUE(OpenAsDesktopUser(L"cmd.exe", command));
    std::string text;
    for (int i = 0; i < 200 && text.find('\n') == std::string::npos; ++i) {
        ::Sleep(50);
        text = ReadFileBytes(answer);
    }
    ::SetEnvironmentVariableW(L"LUMIVAR_STARTED_BY_US", nullptr);
    EXPECT_EQ(text.substr(0, text.find_first_of("\r\n")), "the desktop");
}

}  // namespace
