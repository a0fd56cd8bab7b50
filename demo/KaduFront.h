#pragma once

#include <cstddef>
#include <vector>

// Where things are on the picture of the Kadu's front in the demo's window: the case,
// the edge strip (a ring of light inset along the front's edge, its elements in element
// order clockwise from the top centre), the logo panel and the captions. Pixels of the
// window's client area.

struct FrontPoint {
    float x = 0;
    float y = 0;
};

struct FrontRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float radius = 0;   // of the rounded corners

    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    FrontPoint Centre() const { return {x + width / 2, y + height / 2}; }
};

// A closed rounded rectangle walked by length, clockwise from the middle of its top edge.
class RingPath {
public:
    explicit RingPath(const FrontRect& rect) : rect_(rect) {}
    float Length() const;
    // The point `distance` along the ring (taken modulo its length).
    FrontPoint PointAt(float distance) const;

private:
    FrontRect rect_;
};

struct KaduFrontLayout {
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 600;

    FrontRect caseFront;
    FrontRect ring;                                   // centre line of the edge strip
    float ringWidth = 0;                              // of the strip's lit core
    std::vector<std::vector<FrontPoint>> strip;       // one polyline per strip element
    std::vector<FrontPoint> stripSamples;             // middle of each piece, on the core
    FrontRect logoPanel;
    FrontPoint logoCentre;                            // of the emblem ring
    float logoRadius = 0;                             // centre line of the emblem ring
    float logoWidth = 0;                              // of its lit core
    FrontPoint logoSample;                            // on the emblem's core
    FrontPoint powerButton;
    FrontRect captions;
};

// The layout for a strip of `stripElements` pieces.
KaduFrontLayout LayOutKaduFront(size_t stripElements);

// Where element `element` of `elementCount` sits: the logo (kLogoElement) or a piece of
// the strip, numbered in element order. Gives -1 for the logo.
int StripPosition(size_t element);
size_t StripElementCount(size_t elementCount);
