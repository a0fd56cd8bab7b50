/*
 * Shows the help dialog. The constructor makes the link control's class available, and
 * OnInitDialog fills in the help text and the link markup. WindowProc opens the web site when the
 * link is clicked or activated with Enter. It goes through the desktop user's shell, and shows the
 * address in a message box when that fails.
 */
#include "win32/CAboutDlg.h"

#include "resource.h"
#include "win32/DesktopShell.h"

#include <commctrl.h>

#include <string>

CAboutDlg::CAboutDlg(HWND parent) : Dialog(IDD_ABOUTBOX, parent)
{
    // The link control's class is not among those the program registers at start-up.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_LINK_CLASS};
    ::InitCommonControlsEx(&classes);
}

std::wstring CAboutDlg::HelpText()
{
    std::wstring text;
    text += L"1. Choose the lighting panel under the \u2018LOCATION\u2019.";
    // CR LF separates the paragraphs, since that is the line break an edit control displays.
    text += L"\r\n";
    text += L"2. If you want to control this panel individually, ensure no lights are lit up under \u2018SYNC\u2019.";
    text += L"\r\n";
    text += L"3. If you want to synchronize the effects of more than one lighting panel, choose";
    text += L" the lighting panels you wish to sync with the currently selected panel, and clickon the SYNC button.";
    text += L"\r\n";
    text += L"4. Choose the color on the color wheel and/or brightness level to your preference.";
    text += L"\r\n";
    text += L"5. Lighting modes can be selected under \u2018LIGHTING MODE\u2019. Note: not all modes";
    text += L" support brightness adjustments. Some modes can only be applied to multiple";
    text += L" locations via the SYNC function.";
    text += L"\r\n";
    text += L"6. To restore default settings, click \u201CDEFAULT\u201D below \u2018LIGHTING MODE\u2019.";
    return text;
}

BOOL CAboutDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    ::SetDlgItemTextW(Handle(), IDC_HELP_TEXT, HelpText().c_str());
    // The link reads as the address it opens.
    const std::wstring link = std::wstring(L"<a href=\"") + kMakerWebsite + L"\">" + kMakerWebsiteShown + L"</a>";
    ::SetDlgItemTextW(Handle(), IDC_WEBSITE_LINK, link.c_str());
    // Returning TRUE lets the dialog manager set the default keyboard focus.
    return TRUE;
}

LRESULT CAboutDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The notification is first narrowed to the link by its sender's control id. NM_CLICK
        // comes from the mouse and NM_RETURN from Enter on the focused link.
        if (header->idFrom == IDC_WEBSITE_LINK && (header->code == NM_CLICK || header->code == NM_RETURN)) {
            // Never a browser of this elevated process: the desktop's shell starts it
            // as the signed-in user. Without that shell, the user gets the address.
            if (!OpenAsDesktopUser(kMakerWebsite)) {
                const std::wstring text = std::wstring(L"Open ") + kMakerWebsite + L" in your web browser.";
                ::MessageBoxW(Handle(), text.c_str(), L"Help", MB_OK | MB_ICONINFORMATION);
            }
            // The notification counts as handled either way, so the dialog's own handling never
            // sees it.
            return 0;
        }
    }
    return Dialog::WindowProc(message, wParam, lParam);
}
