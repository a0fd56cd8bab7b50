/*
 * Draws a window's text in a GDI+ font and brush and sizes the window to fit it. SetLabelFont
 * picks the font and colour, and SetLabelText stores the text as the window text and repaints the
 * parent under the label. Each WM_PAINT reads that text back, measures it, resizes the window and
 * draws it, centred and cut with an ellipsis when fixedWidth or fixedHeight is set.
 */
#include "ui/win32/TextView.h"

#include <vector>

#include "base/win32/UniqueHandle.h"
#include "ui/TextFit.h"
#include "ui/win32/SkinFont.h"

namespace {

std::wstring WindowText(HWND window)
{
    // One slot more than the reported length, for the terminator: a length of 5 gives 6 slots and
    // at most 5 characters back.
    std::vector<wchar_t> text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    // GetWindowTextW returns 0 for an empty text or on failure, which gives an empty string.
    return std::wstring(text.data(), static_cast<size_t>(length > 0 ? length : 0));
}

}  // namespace

TextView::TextView()
    // The initial font has no fall-back: owners set theirs before showing the label.
    : font_(std::make_unique<Gdiplus::Font>(kSkinFontFamily, 16.0f, kSkinFontStyle, Gdiplus::UnitPoint)),
      brush_(std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(0xFF000000)))
{
}

TextView::~TextView() = default;

void TextView::SetLabelFont(const wchar_t* family, float size, INT style, Gdiplus::Unit unit, uint32_t argb)
{
    // This may be null, and Paint then returns before drawing anything.
    font_ = CreateSkinFont(family, size, style, unit);
    brush_ = std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(argb));
}

void TextView::SetLabelText(const std::wstring& text)
{
    HWND window = Handle();
    if (window == nullptr) return;
    ::SetWindowTextW(window, text.c_str());
    HWND parent = ::GetParent(window);
    // The label's screen rectangle is mapped into the parent's client coordinates. Erasing that
    // part of the parent clears the old text, because the label paints no background of its own.
    RECT place{};
    ::GetWindowRect(window, &place);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    ::InvalidateRect(parent, &place, TRUE);
}

LRESULT TextView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        Paint();
        return 0;
    }
    return Window::WindowProc(message, wParam, lParam);
}

void TextView::Paint()
{
    PaintDc dc(Handle());
    std::wstring text = WindowText(Handle());
    ::SetBkMode(dc.Get(), TRANSPARENT);
    Gdiplus::Graphics graphics(dc.Get());
    // A font that could not be made draws nothing, as a failed GDI+ call would.
    if (!font_ || font_->GetLastStatus() != Gdiplus::Ok) return;

    Gdiplus::RectF box;
    graphics.MeasureString(text.c_str(), static_cast<INT>(text.size()), font_.get(), Gdiplus::PointF(0, 0), &box);
    // A fixed size that is set replaces the measured one, and a negative value keeps the text's
    // own size.
    if (fixedWidth >= 0) box.Width = static_cast<Gdiplus::REAL>(fixedWidth);
    if (fixedHeight >= 0) box.Height = static_cast<Gdiplus::REAL>(fixedHeight);
    const bool centred = fixedWidth >= 0 || fixedHeight >= 0;

    // The window takes the box's size measured from its origin, with fractions dropped: text 83.6
    // wide with fixedHeight 20 gives an 83 by 20 window.
    const float right = box.X + box.Width;
    const float bottom = box.Y + box.Height;
    ::SetWindowPos(Handle(), nullptr, 0, 0, static_cast<int>(right), static_cast<int>(bottom),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    if (centred) {
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        // One line in its box: a longer text keeps its start and ends in an ellipsis.
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        if (fixedWidth >= 0) {
            // The text is cut against right, the box's far edge, and each candidate is measured
            // with the same no-wrap format it is drawn with.
            text = FitWithEllipsis(text, right, [&](const std::wstring& candidate) {
                Gdiplus::RectF measured;
                graphics.MeasureString(candidate.c_str(), static_cast<INT>(candidate.size()), font_.get(),
                                       Gdiplus::PointF(0, 0), &format, &measured);
                return measured.Width;
            });
        }
        graphics.DrawString(text.c_str(), static_cast<INT>(text.size()), font_.get(),
                            Gdiplus::RectF(0, 0, right, bottom), &format, brush_.get());
    } else {
        // Without a fixed size, the text is drawn from the origin with the default format.
        graphics.DrawString(text.c_str(), static_cast<INT>(text.size()), font_.get(), Gdiplus::PointF(0, 0),
                            brush_.get());
    }
}
