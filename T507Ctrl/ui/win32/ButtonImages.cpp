#include "ui/win32/ButtonImages.h"

#include "ui/win32/Button.h"

void LoadButtonImages(Button& button, const std::wstring& skinFolder, const std::wstring& baseName, int x, int y,
                      bool withDisabled)
{
    const std::wstring path = skinFolder + baseName;
    // The normal picture first: it sizes the button, so the disabled one need not be
    // decoded before the button is first shown disabled.
    button.SetImages(path + L".png", path + L"_HOVER.png");
    // Without a disabled picture of its own (the 4K skin), the button shows its normal
    // picture in grey, at its size, not one left from an earlier layout.
    if (withDisabled) button.SetDisabledImage(path + L"_DISABLE.png");
    else button.ClearDisabledImage();
    if (button.Handle() != nullptr)
        ::SetWindowPos(button.Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOACTIVATE);
}

void LoadToggleButtonImages(Button& button, const std::wstring& skinFolder, const std::wstring& baseName, int x, int y,
                            bool withDisabled)
{
    LoadButtonImages(button, skinFolder, baseName, x, y, withDisabled);
    const std::wstring selected = skinFolder + baseName + L"_SELECTED";
    button.SetSelectedImages(selected + L".png", selected + L"_HOVER.png");
    button.SetToggleMode(true);
}
