#include "firmware/win32/FirmwarePrompts.h"

#include "base/win32/UniqueHandle.h"

#include <commdlg.h>

#include <vector>

std::wstring FileDialogFilter(const std::wstring& barSeparated)
{
    std::wstring filter = barSeparated;
    for (wchar_t& c : filter) {
        if (c == L'|') c = L'\0';
    }
    filter.push_back(L'\0');
    return filter;
}

namespace {

// The file dialog's library is loaded when a file is first chosen, not at every
// start: it brings the printing libraries with it, which a tray program never needs.
using OpenFileNameFunction = BOOL(WINAPI*)(OPENFILENAMEW*);

OpenFileNameFunction OpenFileNameDialog()
{
    // From the system folder only: never a comdlg32.dll planted beside the program.
    static const UniqueModule library(::LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!library) return nullptr;
    return reinterpret_cast<OpenFileNameFunction>(
        reinterpret_cast<void*>(::GetProcAddress(library.Get(), "GetOpenFileNameW")));
}

}  // namespace

bool SystemFirmwarePrompts::ChooseFile(HWND owner, const std::wstring& title, std::wstring& path)
{
    const std::wstring filter = FileDialogFilter(L"(*.*)|*.*|");
    std::vector<wchar_t> file(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = L"txt";
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                   OFN_NOCHANGEDIR;
    const OpenFileNameFunction openFileName = OpenFileNameDialog();
    if (openFileName == nullptr || !openFileName(&dialog)) return false;
    path.assign(file.data());
    return !path.empty();
}

int SystemFirmwarePrompts::Show(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)
{
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}
