#include "resource.h"

#include <windows.h>
#include <commctrl.h>

// A second yardstick: the program's main dialog template shown as Windows makes it, with
// the same common controls and manifest, and nothing of the program (no skin, no
// pictures, no fonts, no controller). What this costs beyond the minimal window is what
// the system charges for the template's forty-odd windows.
namespace {

INT_PTR CALLBACK TemplateProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX classes{sizeof classes, 0xFF};
    InitCommonControlsEx(&classes);
    return static_cast<int>(DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_T507CTRL_DIALOG), nullptr, TemplateProc, 0));
}
