/*
 * Implements the skinned owner-drawn button. Images go into five slots, and once painting starts,
 * a snapshot of the parent under the button is taken. Each of the seven surfaces is then composed
 * on demand from that snapshot, an image or a colour-matrixed fallback, and the caption. Reflected
 * colour requests start the composition, reflected draw requests copy the surface for the current
 * state, and the window procedure keeps the hover, press and toggle flags from mouse messages.
 * Loading images or changing the caption clears composed_, so the next colour request or paint
 * composes again over a fresh snapshot.
 */
#include "ui/win32/Button.h"

#include "ui/win32/BitmapCopy.h"
#include "ui/win32/MemDC.h"
#include "ui/win32/SkinFont.h"

#include <windowsx.h>

namespace {

// c -> 1.05 c + 0.05 on each colour component; alpha kept.
const Gdiplus::ColorMatrix kBrightening = {{
    {1.05f, 0, 0, 0, 0},
    {0, 1.05f, 0, 0, 0},
    {0, 0, 1.05f, 0, 0},
    {0, 0, 0, 1, 0},
    {0.05f, 0.05f, 0.05f, 0, 1},
}};

// Luminance into every colour component; alpha kept.
const Gdiplus::ColorMatrix kGreyscale = {{
    {0.3f, 0.3f, 0.3f, 0, 0},
    {0.59f, 0.59f, 0.59f, 0, 0},
    {0.11f, 0.11f, 0.11f, 0, 0},
    {0, 0, 0, 1, 0},
    {0, 0, 0, 0, 1},
}};

}  // namespace

Button::Button() = default;

Button::~Button() = default;

void Button::PreSubclassWindow()
{
    // The type bits are replaced by BS_OWNERDRAW whatever the template says, so paints come as
    // draw-item requests; SWP_FRAMECHANGED makes the new style take effect.
    HWND window = Handle();
    ::SetWindowLongPtrW(window, GWL_STYLE, (::GetWindowLongPtrW(window, GWL_STYLE) & ~BS_TYPEMASK) | BS_OWNERDRAW);
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool Button::LoadPair(Image first, const std::wstring& firstPath, Image second, const std::wstring& secondPath)
{
    // Both slots are cleared first, so a failed load leaves neither the new pair nor the old one.
    images_[first].Reset();
    images_[second].Reset();
    // The normal picture is shown at once and gives the button its size; the others
    // are decoded when their state first shows.
    const bool shownFirst = first == kNormalImage;
    bool loaded = shownFirst ? images_[first].Load(firstPath) : images_[first].LoadWhenNeeded(firstPath);
    // With an empty second path the slot stays empty, and the hover surfaces then use the
    // brightened first image.
    if (loaded && !secondPath.empty()) loaded = images_[second].LoadWhenNeeded(secondPath);
    if (!loaded) {
        images_[first].Reset();
        images_[second].Reset();
        return false;
    }
    // Only the normal picture sizes the button, unless there is none yet. For example, selected
    // images set before SetImages size the button from the selected picture.
    if (shownFirst || !images_[kNormalImage]) ResizeTo(images_[first]);
    // The surfaces must be composed again with the new images on the next colour request or paint.
    composed_ = false;
    return true;
}

void Button::ResizeTo(const GdiPlusBitmap& image)
{
    if (Handle() == nullptr) return;
    ::SetWindowPos(Handle(), nullptr, 0, 0, image.Width(), image.Height(),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Button::SetImages(const std::wstring& normalPath, const std::wstring& hoverPath)
{
    LoadPair(kNormalImage, normalPath, kHoverImage, hoverPath);
}

void Button::SetSelectedImages(const std::wstring& selectedPath, const std::wstring& selectedHoverPath)
{
    LoadPair(kSelectedImage, selectedPath, kSelectedHoverImage, selectedHoverPath);
}

void Button::SetDisabledImage(const std::wstring& path)
{
    composed_ = false;
    // On failure the slot stays empty, so the disabled surface falls back to the greyscale normal
    // image.
    if (!images_[kDisabledImage].LoadWhenNeeded(path)) images_[kDisabledImage].Reset();
    else if (!images_[kNormalImage]) ResizeTo(images_[kDisabledImage]);
}

void Button::ClearDisabledImage()
{
    if (!images_[kDisabledImage]) return;
    images_[kDisabledImage].Reset();
    composed_ = false;
}

// Toggling needs a selected image, so this must be called after SetSelectedImages;
// LoadToggleButtonImages keeps that order.
void Button::SetToggleMode(bool toggle) { toggle_ = toggle && images_[kSelectedImage]; }

void Button::SetButtonState(int32_t state)
{
    disabled_ = state == kDisabled;
    // kSelected without a selected image shows as normal; kDisabled is kept both in state_ and in
    // disabled_.
    state_ = (state == kSelected && !images_[kSelectedImage]) ? kNormal : state;
    Invalidate();
}

void Button::EnableControl(bool enable)
{
    if (Handle() != nullptr) ::EnableWindow(Handle(), enable ? TRUE : FALSE);
}

void Button::SetCaption(const std::wstring& caption, const std::wstring& selectedCaption)
{
    caption_ = caption;
    selectedCaption_ = selectedCaption.empty() ? caption : selectedCaption;
    // With no font set yet, the first caption gets a 16-pixel opaque black one.
    if (!fontSet_) SetCaptionFont(16.0f, 0xFF000000, Gdiplus::UnitPixel);
    if (composed_) {
        composed_ = false;
        Invalidate();
    }
}

void Button::SetCaptionFont(float size, uint32_t argb, Gdiplus::Unit unit)
{
    fontSet_ = true;
    captionFont_ = CreateSkinFont(kSkinFontFamily, size, kSkinFontStyle, unit);
    captionBrush_ = std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(argb));
}

void Button::Invalidate()
{
    if (Handle() != nullptr) ::InvalidateRect(Handle(), nullptr, TRUE);
}

Button::Surface Button::CurrentSurface() const
{
    // Disabled is checked first, so it wins over pressed and hover; a window disabled by the
    // system shows the same look even when state_ is not kDisabled.
    if (state_ == kDisabled || (Handle() != nullptr && !::IsWindowEnabled(Handle()))) return Surface::kDisabled;
    const bool selected = state_ == kSelected;
    // Pressed wins over hover, e.g. a press over a hovered selected button shows kSelectedPressed.
    if (pressed_) return selected ? Surface::kSelectedPressed : Surface::kNormalPressed;
    if (hover_) return selected ? Surface::kSelectedHover : Surface::kNormalHover;
    return selected ? Surface::kSelected : Surface::kNormal;
}

bool Button::PreTranslateMessage(MSG* message)
{
    // Quick successive clicks each count: a double click is another press.
    if (message->message == WM_LBUTTONDBLCLK && message->hwnd == Handle()) message->message = WM_LBUTTONDOWN;
    // false lets the message go on, now changed into a press.
    return false;
}

void Button::TakeSnapshot(int width, int height)
{
    snapshot_.Reset();
    snapshot_ = SnapshotParentUnder(Handle(), width, height);
}

void Button::BeginComposition()
{
    RECT client{};
    ::GetClientRect(Handle(), &client);
    // All surfaces are dropped so that each one is composed again over the new snapshot.
    for (UniqueBitmap& surface : surfaces_) surface.Reset();
    TakeSnapshot(client.right, client.bottom);
    composed_ = true;
}

HBITMAP Button::SurfaceBitmap(Surface surface) const
{
    // Before composition begins, this returns whatever is stored (null after a reset) without
    // composing; otherwise it composes with a DC of the button's window.
    if (surfaces_[static_cast<size_t>(surface)] || !composed_) return surfaces_[static_cast<size_t>(surface)].Get();
    WindowDc reference(Handle());
    return SurfaceFor(surface, reference.Get());
}

HBITMAP Button::SurfaceFor(Surface surface, HDC reference) const
{
    UniqueBitmap& bitmap = surfaces_[static_cast<size_t>(surface)];
    // A failed composition leaves the slot empty, so it is tried again on the next request.
    if (!bitmap && composed_ && snapshot_) bitmap = ComposeSurface(surface, reference);
    return bitmap.Get();
}

// One surface over the snapshot: made when first shown (or asked for), so pictures of
// states the user never brings about are neither decoded nor drawn.
UniqueBitmap Button::ComposeSurface(Surface surface, HDC reference) const
{
    struct Recipe {
        Image image;
        Image fallback;  // kImageCount: none
        const Gdiplus::ColorMatrix* fallbackMatrix;
        int offset;
        bool selectedCaption;
    };
    // Indexed by Surface, so the order must match that enum. Pressed surfaces draw the same
    // picture shifted by one pixel; missing hover and disabled pictures fall back to the
    // brightened or greyscale base picture.
    static constexpr Recipe kRecipes[kSurfaceCount] = {
        {kNormalImage, kImageCount, nullptr, 0, false},               // kNormal
        {kHoverImage, kNormalImage, &kBrightening, 0, false},         // kNormalHover
        {kNormalImage, kImageCount, nullptr, 1, false},               // kNormalPressed
        {kSelectedImage, kImageCount, nullptr, 0, true},              // kSelected
        {kSelectedHoverImage, kSelectedImage, &kBrightening, 0, true},  // kSelectedHover
        {kSelectedImage, kImageCount, nullptr, 1, true},              // kSelectedPressed
        {kDisabledImage, kNormalImage, &kGreyscale, 0, false},        // kDisabled
    };
    const Recipe& recipe = kRecipes[static_cast<size_t>(surface)];
    const Gdiplus::ColorMatrix* matrix = nullptr;
    Gdiplus::Bitmap* image = images_[recipe.image].Get();
    // For example, kNormalHover without a hover picture draws the normal picture through
    // kBrightening.
    if (image == nullptr && recipe.fallback != kImageCount) {
        image = images_[recipe.fallback].Get();
        matrix = recipe.fallbackMatrix;
    }
    // Neither the picture nor a fallback is present, so the surface stays empty and nothing is
    // drawn.
    if (image == nullptr) return UniqueBitmap();

    RECT client{};
    ::GetClientRect(Handle(), &client);
    const int width = client.right;
    const int height = client.bottom;
    MemDC scratch(reference, client, false);
    UniqueMemoryDc snapshotDc(::CreateCompatibleDC(reference));
    if (!snapshotDc) return UniqueBitmap();
    // The snapshot is copied first, so the picture's alpha blends over the parent's pixels.
    SelectedObject snapshotSelection(snapshotDc.Get(), snapshot_.Get());
    ::SetBkMode(scratch.Get(), TRANSPARENT);
    ::BitBlt(scratch.Get(), 0, 0, width, height, snapshotDc.Get(), 0, 0, SRCCOPY);
    {
        Gdiplus::Graphics graphics(scratch.Get());
        Gdiplus::ImageAttributes attributes;
        if (matrix != nullptr) attributes.SetColorMatrix(matrix);
        // The picture is drawn unscaled, width by height pixels from its corner, at the recipe's
        // offset.
        graphics.DrawImage(image, Gdiplus::Rect(recipe.offset, recipe.offset, width, height), 0, 0, width, height,
                           Gdiplus::UnitPixel, matrix != nullptr ? &attributes : nullptr);
        // The caption decides whether any text is drawn, in both states.
        if (!caption_.empty() && captionFont_ && captionBrush_) {
            // Selected surfaces use selectedCaption_, which SetCaption sets to the caption when
            // none is given.
            const std::wstring& text = recipe.selectedCaption ? selectedCaption_ : caption_;
            Gdiplus::StringFormat format;
            format.SetAlignment(Gdiplus::StringAlignmentCenter);
            format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
            const Gdiplus::RectF box(static_cast<float>(recipe.offset), static_cast<float>(recipe.offset),
                                     static_cast<float>(width), static_cast<float>(height));
            graphics.DrawString(text.c_str(), static_cast<INT>(text.size()), captionFont_.get(), box, &format,
                                captionBrush_.get());
        }
    }
    // The pixels are copied out so the scratch DC can be released when this returns.
    return CopyPixels(scratch.Get(), 0, 0, width, height);
}

HBRUSH Button::OnReflectedCtlColor(HDC dc, UINT)
{
    // Once composed, a null brush and transparent mode leave the control's background unfilled.
    if (composed_) {
        ::SetBkMode(dc, TRANSPARENT);
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    // Composition begins here, over the parent as it is drawn by now, but only with a normal
    // picture; nullptr leaves the colours to the default handling.
    if (images_[kNormalImage]) BeginComposition();
    return nullptr;
}

bool Button::OnReflectedDrawItem(const DRAWITEMSTRUCT& item)
{
    // Without a normal picture nothing is drawn, but the request still counts as handled.
    if (!images_[kNormalImage]) return true;
    // Composition normally began on the colour request that precedes this paint.
    if (!composed_) BeginComposition();
    RECT client{};
    ::GetClientRect(Handle(), &client);
    // The surface for the current state is composed at its first show, using the paint DC as
    // reference.
    if (HBITMAP surface = SurfaceFor(CurrentSurface(), item.hDC); surface != nullptr)
        DrawBitmap(item.hDC, surface, client.right, client.bottom);
    return true;
}

LRESULT Button::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        if (images_[kNormalImage]) return TRUE;  // the surface covers the whole button
        break;
    case WM_MOUSEMOVE:
        // The first move over the button shows the hover picture; only the leave is
        // tracked, as a hover timer would wake the program while the pointer rests.
        if (!tracking_) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
            // If tracking fails, hover is not shown and the next move tries again.
            tracking_ = ::TrackMouseEvent(&track) != FALSE;
            if (tracking_) {
                hover_ = true;
                Invalidate();
            }
        }
        break;
    case WM_MOUSEHOVER:
        hover_ = true;
        Invalidate();
        return 0;
    case WM_MOUSELEAVE:
        tracking_ = false;
        hover_ = false;
        Invalidate();
        return 0;
    case WM_LBUTTONDOWN:
        // The message still goes on to the base procedure, so the system button sees the press.
        pressed_ = true;
        break;
    case WM_ENABLE:
        Invalidate();  // the disabled look comes and goes with the window's state
        break;
    case WM_LBUTTONUP: {
        // Released outside, the press is abandoned: no click, and a toggle keeps its state.
        RECT client{};
        ::GetClientRect(Handle(), &client);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The state flips only when a press started here and the release is inside the client. For
        // example, press, drag out and release: pressed_ is cleared and the state is kept.
        if (toggle_ && pressed_ && ::PtInRect(&client, at)) state_ = state_ == kNormal ? kSelected : kNormal;
        pressed_ = false;
        Invalidate();
        break;
    }
    default:
        break;
    }
    // Every case that breaks rather than returning reaches the base procedure.
    return Window::WindowProc(message, wParam, lParam);
}
