#include "resource.h"

#include <windows.h>
#include <commctrl.h>

// A second yardstick: the program's main dialog template shown as Windows makes it, with
// the same common controls and manifest, and nothing of the program (no skin, no
// pictures, no fonts, no controller). What this costs beyond the minimal window is what
// the system charges for the template's forty-odd windows. Its minimise button tracks
// the pointer's leave as a skinned button does, for the idle wake-ups of such a button
// in a dialog.
namespace {

WNDPROC buttonProc = nullptr;
bool tracking = false;

LRESULT CALLBACK LeaveTrackingButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEMOVE && !tracking) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, button, 0};
        tracking = TrackMouseEvent(&track) != FALSE;
    } else if (message == WM_MOUSELEAVE) {
        tracking = false;
    }
    return CallWindowProcW(buttonProc, button, message, wParam, lParam);
}

INT_PTR CALLBACK TemplateProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        buttonProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            GetDlgItem(dialog, IDC_MIN), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LeaveTrackingButtonProc)));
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
