#include "ui/win32/SkinFont.h"

#include <vector>

namespace {

// Families every Windows has, tried when neither the skin's nor the generic family can
// be made (a fresh Wine prefix has neither).
constexpr const wchar_t* kWindowsFamilies[] = {L"Segoe UI", L"Tahoma", L"Arial"};

std::unique_ptr<Gdiplus::Font> FontOf(const Gdiplus::FontFamily* family, float size, INT style, Gdiplus::Unit unit)
{
    if (family == nullptr || !family->IsAvailable() || family->GetLastStatus() != Gdiplus::Ok) return nullptr;
    // A family without the style's face still gives its regular one: a plainer text
    // beats none.
    for (INT tried : {style, static_cast<INT>(Gdiplus::FontStyleRegular)}) {
        auto font = std::make_unique<Gdiplus::Font>(family, size, tried, unit);
        if (font->IsAvailable() && font->GetLastStatus() == Gdiplus::Ok) return font;
    }
    return nullptr;
}

std::unique_ptr<Gdiplus::Font> NamedFont(const wchar_t* name, float size, INT style, Gdiplus::Unit unit)
{
    if (name == nullptr || name[0] == L'\0') return nullptr;
    Gdiplus::FontFamily family(name);
    return FontOf(&family, size, style, unit);
}

std::unique_ptr<Gdiplus::Font> AnyInstalledFont(float size, INT style, Gdiplus::Unit unit)
{
    Gdiplus::InstalledFontCollection installed;
    const INT count = installed.GetFamilyCount();
    if (count <= 0) return nullptr;
    std::vector<Gdiplus::FontFamily> families(static_cast<size_t>(count));
    INT found = 0;
    if (installed.GetFamilies(count, families.data(), &found) != Gdiplus::Ok) return nullptr;
    for (INT i = 0; i < found; ++i) {
        if (auto font = FontOf(&families[static_cast<size_t>(i)], size, style, unit)) return font;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<Gdiplus::Font> CreateSkinFont(const wchar_t* family, float size, INT style, Gdiplus::Unit unit)
{
    if (auto font = NamedFont(family, size, style, unit)) return font;
    // GDI+ here does not fall back by itself, and the generic family may be missing too.
    if (auto font = FontOf(Gdiplus::FontFamily::GenericSansSerif(), size, style, unit)) return font;
    for (const wchar_t* name : kWindowsFamilies) {
        if (auto font = NamedFont(name, size, style, unit)) return font;
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        if (auto font = NamedFont(metrics.lfMessageFont.lfFaceName, size, style, unit)) return font;
    }
    return AnyInstalledFont(size, style, unit);
}
