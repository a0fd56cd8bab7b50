#pragma once

#include "base/win32/UniqueHandle.h"
#include "demo/KaduFront.h"
#include "demo/KaduLights.h"
#include "sim/SimClock.h"
#include "sim/SimLightingController.h"
#include "ui/win32/GdiPlus.h"
#include "ui/win32/Window.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The demo's "Kadu (simulated)" window: the front of the PC with its logo panel and edge
// strip lit as the simulated controller lights them, from the controller's own records.
// It reads the records again when told that the program talked to the controller, and
// redraws on a timer only while a moving effect is lit and the window can be seen
// (at most 30 frames a second); a still picture costs nothing.
class CKaduWindow : public Window {
public:
    static constexpr UINT kLightsChangedMessage = WM_APP + 15;
    static constexpr UINT_PTR kFrameTimer = 1;
    static constexpr UINT_PTR kReturnTimer = 2;   // while the controller is off the bus
    static constexpr UINT kReturnCheckMs = 250;
    // Dark parts where light would show: the strip's diffuser and the logo's emblem.
    static constexpr COLORREF kUnlitStrip = RGB(40, 42, 48);
    static constexpr COLORREF kUnlitLogo = RGB(58, 61, 68);

    CKaduWindow(SimLightingController& controller, SimClock& clock);
    ~CKaduWindow() override;

    // Creates the window, hidden, owned by `owner`, with a client area of the layout's size.
    bool Create(HWND owner);
    // The controller may have changed: any thread; several calls before the window gets
    // to it make one reading.
    void NotifyChanged();
    // Reads the controller now and redraws what changed.
    void Refresh();

    // Where an element is drawn, in client coordinates (for the tests' pixel reads).
    std::optional<POINT> ElementSample(size_t element) const;
    const SimLightingSnapshot& Lights() const { return lights_; }

    // The user closed the window (it is hidden, not destroyed).
    std::function<void()> onClose;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    bool Showing() const;
    void ScheduleAfter(const KaduLightsFrame& frame, uint32_t paintMs);
    void DrawBody();
    void DrawLights(Gdiplus::Graphics& g, const KaduLightsFrame& frame) const;
    void DrawCaptions(Gdiplus::Graphics& g) const;
    void ReleaseDrawing();

    SimLightingController& controller_;
    SimClock& clock_;
    UniqueWindow window_;
    std::atomic<HWND> handle_{nullptr};
    std::atomic<bool> refreshPosted_{false};
    SimLightingSnapshot lights_;
    KaduFrontLayout layout_;
    UniqueBitmap body_;                        // the unlit picture, drawn once per layout
    std::unique_ptr<Gdiplus::Font> captionFont_;
    std::unique_ptr<Gdiplus::Font> wordmarkFont_;
};
