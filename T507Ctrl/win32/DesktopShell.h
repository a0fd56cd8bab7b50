#pragma once

#include <string>

// Opens a document, an address or a program as the signed-in desktop user: through the
// shell of the desktop's own process (Explorer), not from this process. The program
// runs elevated, and whatever it started itself (a browser for a link) would run
// elevated too, with this process's environment. False when the desktop's shell could
// not be reached or refused; nothing is then started.
bool OpenAsDesktopUser(const std::wstring& file, const std::wstring& arguments = L"");
