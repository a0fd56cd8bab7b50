/*
 * Draws the simulated PC front in two layers. DrawBody paints an unlit body bitmap once per
 * layout, and each paint copies it into a memory surface, draws the lights and captions over it
 * and blits the result. Refresh takes a new controller snapshot, lays out and redraws the body
 * when the element count changes, and invalidates only when the snapshot differs. NotifyChanged
 * may come from any thread and posts one coalesced message that runs Refresh on the window's
 * thread. Both timers fire once each time they are set: Paint sets the frame timer again while the
 * lights move, and Refresh sets the return timer while the controller is absent.
 */
#include "demo/win32/CKaduWindow.h"

#include "resource.h"
#include "ui/win32/Dialog.h"
#include "ui/win32/SkinFont.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

namespace {

constexpr wchar_t kClassName[] = L"LumivarKaduWindow";
constexpr wchar_t kTitle[] = L"Kadu (simulated)";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

// Unlit parts of the picture.
const Gdiplus::Color kRoomTop(255, 34, 37, 45);
const Gdiplus::Color kRoomBottom(255, 14, 15, 19);
const Gdiplus::Color kDeskTop(255, 24, 25, 30);
const Gdiplus::Color kDeskBottom(255, 9, 9, 11);
const Gdiplus::Color kCaseTop(255, 66, 70, 79);
const Gdiplus::Color kCaseBottom(255, 36, 38, 44);
const Gdiplus::Color kCaseEdge(255, 112, 117, 128);
const Gdiplus::Color kGroove(255, 18, 19, 22);
// Built from the header's COLORREFs, so the body and the light passes paint the same unlit shades.
const Gdiplus::Color kDiffuser(255, GetRValue(CKaduWindow::kUnlitStrip), GetGValue(CKaduWindow::kUnlitStrip),
                               GetBValue(CKaduWindow::kUnlitStrip));
const Gdiplus::Color kGlass(255, 16, 17, 21);
const Gdiplus::Color kGlassEdge(255, 78, 82, 92);
const Gdiplus::Color kUnlitText(255, GetRValue(CKaduWindow::kUnlitLogo), GetGValue(CKaduWindow::kUnlitLogo),
                                GetBValue(CKaduWindow::kUnlitLogo));
const Gdiplus::Color kCaptionText(255, 200, 204, 212);
const Gdiplus::Color kCaptionDim(255, 120, 125, 135);

// The soft glow around a lit core: wider, fainter strokes under it.
constexpr std::array<std::pair<float, BYTE>, 3> kGlow = {{{26, 22}, {16, 48}, {9, 110}}};

// Indexed by effect mode number; EffectName spells out any mode past the end.
constexpr std::array<const wchar_t*, 7> kEffectNames = {L"STATIC", L"BREATHE", L"FADE", L"CYCLE",
                                                        L"WINK",   L"SLIDE",   L"RAINBOW"};
constexpr std::array<const wchar_t*, 2> kLocationNames = {L"BRYMO LOGO", L"EDGE LED"};

// Alpha defaults to opaque; the light code passes a strength-scaled alpha instead.
Gdiplus::Color Lit(ChannelBytes c, BYTE alpha = 255)
{
    return Gdiplus::Color(alpha, c.red, c.green, c.blue);
}

// Four quarter arcs of diameter 2 * radius, clockwise from the top-left corner; the path joins
// them with the straight sides, and CloseFigure adds the last one.
void AddRoundedRect(Gdiplus::GraphicsPath& path, const FrontRect& r)
{
    const float d = 2 * r.radius;
    path.AddArc(r.x, r.y, d, d, 180, 90);
    path.AddArc(r.Right() - d, r.y, d, d, 270, 90);
    path.AddArc(r.Right() - d, r.Bottom() - d, d, d, 0, 90);
    path.AddArc(r.x, r.Bottom() - d, d, d, 90, 90);
    path.CloseFigure();
}

// Converts the layout's polyline into GDI+ points for DrawLines.
std::vector<Gdiplus::PointF> Points(const std::vector<FrontPoint>& line)
{
    std::vector<Gdiplus::PointF> points;
    for (const FrontPoint& p : line) points.emplace_back(p.x, p.y);
    return points;
}

void StrokeRing(Gdiplus::Graphics& g, const KaduFrontLayout& l, const Gdiplus::Color& color, float width)
{
    Gdiplus::GraphicsPath ring;
    AddRoundedRect(ring, l.ring);
    Gdiplus::Pen pen(color, width);
    g.DrawPath(&pen, &ring);
}

void StrokeCircle(Gdiplus::Graphics& g, FrontPoint centre, float radius, const Gdiplus::Color& color, float width)
{
    Gdiplus::Pen pen(color, width);
    // The pen is centred on the circle, so a width of 9 reaches 4.5 px inside and outside the
    // radius.
    g.DrawEllipse(&pen, centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
}

// A soft pool of light: the colour at the centre fading out to the edge.
void Pool(Gdiplus::Graphics& g, const FrontRect& ellipse, const Gdiplus::Color& centre)
{
    Gdiplus::GraphicsPath path;
    path.AddEllipse(ellipse.x, ellipse.y, ellipse.width, ellipse.height);
    Gdiplus::PathGradientBrush brush(&path);
    brush.SetCenterColor(centre);
    // The rim gets the same colour at alpha 0, so only the opacity fades; a count of 1 gives that
    // one surround colour to every boundary point.
    Gdiplus::Color edge(0, centre.GetR(), centre.GetG(), centre.GetB());
    INT count = 1;
    brush.SetSurroundColors(&edge, &count);
    g.FillPath(&brush, &path);
}

// The same pool for every frame, cheaper: stacked ellipses, each a little smaller and
// each adding a little of the colour (a gradient brush costs far more per pixel).
void QuickPool(Gdiplus::Graphics& g, const FrontRect& ellipse, const Gdiplus::Color& centre)
{
    constexpr int kLayers = 12;
    // Per-layer alpha is the centre alpha divided by 8, at least 1. For example, a centre alpha of
    // 120 gives 15 per layer, so the middle, under all 12 layers, ends near alpha 132 and the
    // outermost ring, under one layer, stays at 15.
    const BYTE alpha = static_cast<BYTE>(std::max(1, centre.GetA() * 3 / (2 * kLayers)));
    Gdiplus::SolidBrush brush(Gdiplus::Color(alpha, centre.GetR(), centre.GetG(), centre.GetB()));
    for (int i = 0; i < kLayers; ++i) {
        // The shrink runs 0, 1/12, up to 11/12, so the smallest layer is a twelfth of the full
        // size, and each layer stays centred on the ellipse.
        const float shrink = static_cast<float>(i) / kLayers;
        const float w = ellipse.width * (1 - shrink), h = ellipse.height * (1 - shrink);
        g.FillEllipse(&brush, ellipse.x + (ellipse.width - w) / 2, ellipse.y + (ellipse.height - h) / 2, w, h);
    }
}

std::wstring EffectName(uint8_t mode)
{
    // Modes 0 to 6 get their names; mode 9, for example, shows as "EFFECT 9".
    return mode < kEffectNames.size() ? kEffectNames[mode] : L"EFFECT " + std::to_wstring(mode);
}

void RegisterWindowClass()
{
    // A function-local static, so registration is tried once per process, and a failure is not
    // tried again.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        // Until Create subclasses the window, its messages, WM_CREATE among them, go to the
        // default procedure.
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // LR_SHARED leaves the icon to the system, so nothing here destroys it.
        windowClass.hIcon = static_cast<HICON>(::LoadImageW(Dialog::ResourceModule(), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                                            IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
        windowClass.lpszClassName = kClassName;
        return ::RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

}  // namespace

CKaduWindow::CKaduWindow(SimLightingController& controller, SimClock& clock)
    : controller_(controller), clock_(clock), layout_(LayOutKaduFront(0))
{
}

CKaduWindow::~CKaduWindow()
{
    window_.Reset();   // its WM_DESTROY lets go of the rest
}

bool CKaduWindow::Create(HWND owner)
{
    // A second call keeps the existing window.
    if (window_) return true;
    RegisterWindowClass();
    // AdjustWindowRectEx grows this rectangle into the outer frame that leaves a client area of
    // exactly kWidth by kHeight for kStyle.
    RECT frame{0, 0, KaduFrontLayout::kWidth, KaduFrontLayout::kHeight};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    // Created without WS_VISIBLE, so the window starts hidden.
    HWND window = ::CreateWindowExW(0, kClassName, kTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                    frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return false;
    window_.Reset(window);
    // If subclassing fails, the window is destroyed again before this returns false.
    if (!Subclass(window)) {
        window_.Reset();
        return false;
    }
    // Published only after subclassing, so NotifyChanged on other threads posts nothing until this
    // object handles the window's messages.
    handle_ = window;
    captionFont_ = CreateSkinFont(kSkinFontFamily, 12, kSkinFontStyle, Gdiplus::UnitPixel);
    wordmarkFont_ = CreateSkinFont(kSkinFontFamily, 13, kSkinFontStyle, Gdiplus::UnitPixel);
    // The first Refresh lays out, draws the body and invalidates, because there is no body yet.
    Refresh();
    return true;
}

void CKaduWindow::NotifyChanged()
{
    HWND window = handle_.load();
    // exchange returns the old flag, so only the first of several calls made before the message is
    // handled posts one.
    if (window == nullptr || refreshPosted_.exchange(true)) return;
    // A failed post clears the flag, so a later call can try again instead of being dropped for
    // good.
    if (!::PostMessageW(window, kLightsChangedMessage, 0, 0)) refreshPosted_ = false;
}

void CKaduWindow::Refresh()
{
    HWND window = Handle();
    if (window == nullptr) return;
    SimLightingSnapshot lights = controller_.LightingSnapshot();
    // The first snapshot always relays out; after that, only a change in element count does.
    const bool relayout = !body_ || lights.elementCount != lights_.elementCount;
    const bool changed = relayout || !(lights == lights_);
    lights_ = std::move(lights);
    if (relayout) {
        // The strip is laid out for its share of the elements, and DrawBody repaints the unlit
        // picture to match.
        layout_ = LayOutKaduFront(StripElementCount(lights_.elementCount));
        DrawBody();
    }
    // A controller off the bus comes back by itself, with nobody talking to it.
    if (!lights_.present && Showing()) ::SetTimer(window, kReturnTimer, kReturnCheckMs, nullptr);
    else ::KillTimer(window, kReturnTimer);
    // With the lights unchanged nothing is invalidated; a frame timer that is already running
    // keeps any animation going.
    if (!changed) return;
    // A picture that stops moving stops its timer now, painted or not.
    if (!LightsAt(lights_, clock_.NowMs()).moving) ::KillTimer(window, kFrameTimer);
    ::InvalidateRect(window, nullptr, FALSE);
}

std::optional<POINT> CKaduWindow::ElementSample(size_t element) const
{
    // Indexes past the snapshot, and strip positions the layout has no sample for, give no point.
    if (element >= lights_.elementCount) return std::nullopt;
    // A negative position means the logo, as in DrawLights.
    const int position = StripPosition(element);
    FrontPoint p = layout_.logoSample;
    if (position >= 0) {
        if (static_cast<size_t>(position) >= layout_.stripSamples.size()) return std::nullopt;
        p = layout_.stripSamples[static_cast<size_t>(position)];
    }
    // Rounds by adding 0.5 and truncating, so 12.6 becomes 13 for the non-negative coordinates the
    // layout uses.
    return POINT{static_cast<LONG>(p.x + 0.5f), static_cast<LONG>(p.y + 0.5f)};
}

bool CKaduWindow::Showing() const
{
    // A minimised window counts as not showing, so it gets no frame or return timer.
    return Handle() != nullptr && ::IsWindowVisible(Handle()) && !::IsIconic(Handle());
}

LRESULT CKaduWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kLightsChangedMessage:
        // The flag is cleared before the snapshot is read, so a change during Refresh posts a new
        // message instead of being lost.
        refreshPosted_ = false;
        Refresh();
        return 0;
    case WM_TIMER:
        ::KillTimer(Handle(), wParam);
        // Each timer is killed as it fires, so it fires once. The frame timer is set again through
        // Paint's ScheduleAfter, and the return timer through Refresh while the controller stays
        // away.
        if (wParam == kFrameTimer) ::InvalidateRect(Handle(), nullptr, FALSE);
        else if (wParam == kReturnTimer) Refresh();
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Paint covers the whole client area from its memory surface, so skipping the erase avoids
        // a flash of background.
        return 1;
    case WM_SHOWWINDOW:
        // Hiding stops the animation; a window shown again gets a WM_PAINT, and its ScheduleAfter
        // restarts the timer.
        if (wParam == FALSE) ::KillTimer(Handle(), kFrameTimer);
        break;
    case WM_CLOSE:
        // With a handler set, closing is left to it; either way the window is not destroyed here.
        if (onClose) onClose();
        else ::ShowWindow(Handle(), SW_HIDE);
        return 0;
    case WM_DESTROY:
        // Destroyed with its owner, or by this object; the base forgets it at WM_NCDESTROY.
        handle_ = nullptr;
        // Fonts and the body bitmap go with the window.
        ReleaseDrawing();
        // The window is already being destroyed, so ownership is dropped rather than destroying it
        // a second time.
        window_.Release();
        break;
    default:
        break;
    }
    return Window::WindowProc(message, wParam, lParam);
}

void CKaduWindow::ReleaseDrawing()
{
    // GDI+ objects go before the program shuts GDI+ down.
    captionFont_.reset();
    wordmarkFont_.reset();
    body_.Reset();
}

void CKaduWindow::Paint()
{
    const auto began = std::chrono::steady_clock::now();
    // Begins the paint and validates the window, even when nothing can be drawn below.
    PaintDc paint(Handle());
    // One frame time serves both the drawing and the next schedule.
    const KaduLightsFrame frame = LightsAt(lights_, clock_.NowMs());
    const int w = KaduFrontLayout::kWidth, h = KaduFrontLayout::kHeight;
    // Off-screen surface: the body copy, lights and captions reach the screen in a single blit,
    // without flicker.
    MemorySurface surface(paint.Get(), w, h);
    if (surface && body_) {
        {
            UniqueMemoryDc source(::CreateCompatibleDC(paint.Get()));
            // This scope deselects the body and frees the source DC before any drawing on the
            // surface.
            SelectedObject selection(source.Get(), body_.Get());
            ::BitBlt(surface.Get(), 0, 0, w, h, source.Get(), 0, 0, SRCCOPY);
        }
        {
            // The Graphics is destroyed at the end of this scope, so its drawing is flushed to the
            // surface before the final blit.
            Gdiplus::Graphics g(surface.Get());
            g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            DrawLights(g, frame);
            DrawCaptions(g);
        }
        ::BitBlt(paint.Get(), 0, 0, w, h, surface.Get(), 0, 0, SRCCOPY);
    }
    // The time counts from before BeginPaint to after the blit.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    // Scheduled even when the surface failed, so a moving effect keeps asking for frames.
    ScheduleAfter(frame, static_cast<uint32_t>(took.count()));
}

// The next frame starts no sooner than the picture changes, counted from this frame's start.
void CKaduWindow::ScheduleAfter(const KaduLightsFrame& frame, uint32_t paintMs)
{
    if (frame.moving && Showing()) {
        // Example: the next change in 33 ms after an 8 ms paint waits 25 ms; after a 40 ms paint,
        // the wait is 0, raised to USER_TIMER_MINIMUM.
        const uint32_t wait = frame.nextChangeMs > paintMs ? frame.nextChangeMs - paintMs : 0;
        ::SetTimer(Handle(), kFrameTimer, std::max<uint32_t>(wait, USER_TIMER_MINIMUM), nullptr);
    } else {
        ::KillTimer(Handle(), kFrameTimer);
    }
}

void CKaduWindow::DrawBody()
{
    const int w = KaduFrontLayout::kWidth, h = KaduFrontLayout::kHeight;
    WindowDc screen(Handle());
    UniqueMemoryDc dc(::CreateCompatibleDC(screen.Get()));
    // A 32-bit DIB: GDI+ draws on it with its own anti-aliasing (over a device bitmap
    // Wine's GDI+ falls back to coarser GDI curves).
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = w;
    // A negative height makes the DIB top-down, so its rows match the layout's y axis.
    format.bmiHeader.biHeight = -h;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // Replaces the previous body bitmap; when creation fails, body_ is left empty and Paint draws
    // nothing.
    body_.Reset(::CreateDIBSection(screen.Get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc || !body_) return;
    SelectedObject selection(dc.Get(), body_.Get());
    // Declared after the selection, so it is destroyed first, and its drawing reaches the bitmap
    // before the bitmap is deselected.
    Gdiplus::Graphics g(dc.Get());
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const KaduFrontLayout& l = layout_;
    // The case front's bottom edge is the line between the room gradient above and the desk
    // gradient below.
    const float desk = l.caseFront.Bottom();

    // The room and the desk the PC stands on.
    Gdiplus::LinearGradientBrush room(Gdiplus::PointF(0, 0), Gdiplus::PointF(0, desk), kRoomTop, kRoomBottom);
    g.FillRectangle(&room, 0.0f, 0.0f, static_cast<float>(w), desk);
    Gdiplus::LinearGradientBrush table(Gdiplus::PointF(0, desk), Gdiplus::PointF(0, static_cast<float>(h)), kDeskTop,
                                       kDeskBottom);
    g.FillRectangle(&table, 0.0f, desk, static_cast<float>(w), static_cast<float>(h) - desk);
    // The case's shadow: 24 px wider on each side, 26 px tall from 10 px above the desk line,
    // black at alpha 200 fading to nothing.
    Pool(g, {l.caseFront.x - 24, desk - 10, l.caseFront.width + 48, 26, 0}, Gdiplus::Color(200, 0, 0, 0));

    // The case front: brushed metal, lighter at the top, with a bright edge.
    Gdiplus::GraphicsPath front;
    AddRoundedRect(front, l.caseFront);
    Gdiplus::LinearGradientBrush metal(Gdiplus::PointF(0, l.caseFront.y), Gdiplus::PointF(0, desk), kCaseTop,
                                       kCaseBottom);
    g.FillPath(&metal, &front);
    Gdiplus::Pen edge(kCaseEdge, 1.5f);
    g.DrawPath(&edge, &front);

    // The edge strip's channel and its unlit diffuser.
    StrokeRing(g, l, kGroove, l.ringWidth + 4);
    // The groove is stroked 4 px wider, so 2 px of it shows on each side of the diffuser.
    StrokeRing(g, l, kDiffuser, l.ringWidth);

    // Power button and two ports at the top.
    Pool(g, {l.powerButton.x - 13, l.powerButton.y - 13, 26, 26, 0}, Gdiplus::Color(255, 90, 95, 105));
    StrokeCircle(g, l.powerButton, 10, Gdiplus::Color(255, 130, 136, 148), 1.5f);
    Gdiplus::Pen glyph(Gdiplus::Color(255, 150, 156, 168), 1.6f);
    // GDI+ angles run clockwise from the x axis. Starting at -60 and sweeping 300 degrees leaves a
    // 60-degree gap straight above the centre, and the line below runs down through it.
    g.DrawArc(&glyph, l.powerButton.x - 5, l.powerButton.y - 5, 10.0f, 10.0f, -60.0f, 300.0f);
    g.DrawLine(&glyph, l.powerButton.x, l.powerButton.y - 7, l.powerButton.x, l.powerButton.y - 1);
    // dx is each port's left edge: the ports span 44 to 30 px left of the button's centre and 30
    // to 44 px right of it, so they sit symmetrically.
    for (const float dx : {-44.0f, 30.0f}) {
        Gdiplus::GraphicsPath port;
        AddRoundedRect(port, {l.powerButton.x + dx, l.powerButton.y - 3, 14, 6, 3});
        Gdiplus::SolidBrush hole(Gdiplus::Color(255, 12, 12, 14));
        g.FillPath(&hole, &port);
        Gdiplus::Pen rim(Gdiplus::Color(255, 96, 100, 110), 1.0f);
        g.DrawPath(&rim, &port);
    }

    // The logo panel: dark glass with the emblem's unlit ring and the wordmark.
    Gdiplus::GraphicsPath glass;
    AddRoundedRect(glass, l.logoPanel);
    Gdiplus::SolidBrush glassFill(kGlass);
    g.FillPath(&glassFill, &glass);
    Gdiplus::Pen glassEdge(kGlassEdge, 1.0f);
    g.DrawPath(&glassEdge, &glass);
    // The emblem's ring as it looks unlit; DrawLights paints the lit ring over the same circle.
    StrokeCircle(g, l.logoCentre, l.logoRadius, kUnlitText, l.logoWidth);

    // Air vents in the lower half.
    Gdiplus::Pen slot(Gdiplus::Color(255, 20, 21, 25), 3.0f);
    Gdiplus::Pen lip(Gdiplus::Color(110, 120, 126, 138), 1.0f);
    // Vents start 280 px below the case top, repeat every 10 px until 40 px above its bottom, and
    // are inset 46 px on each side; each is a dark 3 px slot with a faint 1 px lip 2 px below it.
    for (float y = l.caseFront.y + 280; y < l.caseFront.Bottom() - 40; y += 10) {
        g.DrawLine(&slot, l.caseFront.x + 46, y, l.caseFront.Right() - 46, y);
        g.DrawLine(&lip, l.caseFront.x + 46, y + 2, l.caseFront.Right() - 46, y + 2);
    }
}

void CKaduWindow::DrawLights(Gdiplus::Graphics& g, const KaduLightsFrame& frame) const
{
    const KaduFrontLayout& l = layout_;
    std::vector<std::pair<std::vector<Gdiplus::PointF>, LightLook>> pieces;
    // Only one logo look is kept; if several elements map to a negative position, the last lit one
    // wins.
    std::optional<LightLook> logo;
    double red = 0, green = 0, blue = 0, strength = 0;
    for (size_t element = 0; element < frame.elements.size(); ++element) {
        const LightLook look = LookOf(frame.elements[element]);
        // Unlit elements add nothing: no glow, no core, no share of the desk light.
        if (look.strength <= 0) continue;
        const int position = StripPosition(element);
        if (position < 0) {
            logo = look;
        } else if (static_cast<size_t>(position) < l.strip.size()) {
            // Strip positions past the layout's segments are dropped, and so are their colours in
            // the mean.
            pieces.emplace_back(Points(l.strip[static_cast<size_t>(position)]), look);
            // Strength-weighted sums, so brighter pieces pull the desk light's colour towards
            // theirs.
            red += look.hue.red * look.strength, green += look.hue.green * look.strength;
            blue += look.hue.blue * look.strength, strength += look.strength;
        }
    }
    // Colour and alpha of a light seen through a part that lets `share` of it out.
    const auto seen = [](const LightLook& look, double share) {
        // Alpha is the share times the strength, so a share of 110 at strength 0.5 gives alpha 55.
        return Lit(look.hue, static_cast<BYTE>(std::lround(share * look.strength)));
    };

    // The strip's light falls on the desk in front of the PC.
    if (strength > 0) {
        // Example: red (255,0,0) at strength 1 and blue (0,0,255) at 0.5 sum to 255 red, 127.5
        // blue and 1.5 strength, giving the mean (170,0,85). Its strength is the sum over the
        // number of strip segments (at least 1), so a half-lit strip lights the desk half as much.
        const LightLook mean{{static_cast<uint8_t>(red / strength), static_cast<uint8_t>(green / strength),
                              static_cast<uint8_t>(blue / strength)},
                             strength / static_cast<double>(std::max<size_t>(l.strip.size(), 1))};
        // The desk light is 50 px wider than the case on each side, starts 16 px above its bottom
        // edge and is 56 px tall.
        QuickPool(g, {l.caseFront.x - 50, l.caseFront.Bottom() - 16, l.caseFront.width + 100, 56, 0}, seen(mean, 120));
    }

    // Every glow is drawn before any core, widest and faintest first, so no piece's glow lands on
    // another piece's core.
    for (const auto& [points, look] : pieces) {
        for (const auto& [width, alpha] : kGlow) {
            Gdiplus::Pen pen(seen(look, alpha), width);
            pen.SetLineJoin(Gdiplus::LineJoinRound);
            pen.SetStartCap(Gdiplus::LineCapRound);
            pen.SetEndCap(Gdiplus::LineCapRound);
            g.DrawLines(&pen, points.data(), static_cast<INT>(points.size()));
        }
    }
    // Glow first, then each core on its clean diffuser, so it shows its own light.
    for (const auto& [points, look] : pieces) {
        // The diffuser colour is painted first and wipes the glow from neighbouring pieces, so the
        // core's alpha mixes only with the unlit diffuser.
        for (const Gdiplus::Color& color : {kDiffuser, seen(look, 255)}) {
            Gdiplus::Pen core(color, l.ringWidth);
            core.SetLineJoin(Gdiplus::LineJoinRound);
            g.DrawLines(&core, points.data(), static_cast<INT>(points.size()));
        }
    }

    if (logo) {
        // The logo's light pool sits on the panel: 104 by 80 px, centred on the emblem.
        QuickPool(g, {l.logoCentre.x - 52, l.logoCentre.y - 40, 104, 80, 0}, seen(*logo, 90));
        for (const auto& [width, alpha] : kGlow) StrokeCircle(g, l.logoCentre, l.logoRadius, seen(*logo, alpha), width);
        StrokeCircle(g, l.logoCentre, l.logoRadius, kUnlitText, l.logoWidth);
        // The same two passes as a strip core: unlit ring, then the lit ring at full share.
        StrokeCircle(g, l.logoCentre, l.logoRadius, seen(*logo, 255), l.logoWidth);
    }
    // Without the font there is no wordmark; the rest of the picture is still drawn.
    if (wordmarkFont_) {
        Gdiplus::StringFormat centred;
        centred.SetAlignment(Gdiplus::StringAlignmentCenter);
        // Centred on the panel, 8 px below the emblem's ring.
        const Gdiplus::PointF at(l.logoPanel.Centre().x, l.logoCentre.y + l.logoRadius + 8);
        Gdiplus::SolidBrush unlit(kUnlitText);
        g.DrawString(L"BRYMO", -1, wordmarkFont_.get(), at, &centred, &unlit);
        // The lit copy is drawn over the unlit one, so a dim logo still shows the unlit letters
        // through it.
        if (logo) {
            Gdiplus::SolidBrush ink(seen(*logo, 255));
            g.DrawString(L"BRYMO", -1, wordmarkFont_.get(), at, &centred, &ink);
        }
    }
}

void CKaduWindow::DrawCaptions(Gdiplus::Graphics& g) const
{
    // Without the font, captions are skipped; the lights are still drawn.
    if (!captionFont_) return;
    const FrontRect& area = layout_.captions;
    Gdiplus::SolidBrush ink(kCaptionText);
    Gdiplus::SolidBrush dim(kCaptionDim);
    Gdiplus::StringFormat right;
    right.SetAlignment(Gdiplus::StringAlignmentFar);
    for (size_t location = 0; location < kLocationNames.size(); ++location) {
        // One row per location, 22 px apart, in kLocationNames order, which is also the index into
        // the snapshot's locations.
        const float y = area.y + 22.0f * static_cast<float>(location);
        g.DrawString(kLocationNames[location], -1, captionFont_.get(), Gdiplus::PointF(area.x, y), &dim);
        std::wstring state;
        // First match wins: an absent controller, then firmware update code, then a location the
        // snapshot lacks, then off, else the effect name.
        if (!lights_.present) state = L"RESTARTING";
        else if (lights_.inUpgradeCode) state = L"FIRMWARE UPDATE";
        else if (location >= lights_.locations.size()) state = L"-";
        else if (!lights_.locations[location].On()) state = L"OFF";
        else state = EffectName(lights_.locations[location].Mode());
        // Right-aligned at the caption area's right edge, across from the location's name.
        g.DrawString(state.c_str(), -1, captionFont_.get(), Gdiplus::PointF(area.Right(), y), &right, &ink);
    }
}
