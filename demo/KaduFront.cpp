/*
 * Works out where the picture of the Kadu's front sits. RingPath measures a rounded rectangle's
 * perimeter and turns a distance along it into a point. LayOutKaduFront cuts that ring into equal
 * pieces, one per strip element, and gives each piece a polyline with a half gap at both ends and
 * a sample point at its middle. StripPosition and StripElementCount skip the logo element, so
 * strip pieces are numbered without a hole.
 */
#include "demo/KaduFront.h"

#include "demo/KaduLights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
constexpr float kStripGap = 3;      // dark gap between two pieces of the strip
constexpr float kPointSpacing = 3;  // of the polylines

}  // namespace

float RingPath::Length() const
{
    const float r = rect_.radius;
    // Four straight sides shortened by the corners, plus four quarter arcs. For the layout's ring
    // (180 by 416, radius 14): 2*152 + 2*388 + 2π*14 ≈ 1168.
    return 2 * (rect_.width - 2 * r) + 2 * (rect_.height - 2 * r) + 4 * kHalfPi * r;
}

FrontPoint RingPath::PointAt(float distance) const
{
    const float length = Length();
    // A ring of zero or negative length gives the centre rather than dividing by zero.
    if (length <= 0) return rect_.Centre();
    float s = std::fmod(distance, length);
    // fmod keeps the sign of `distance`, so a negative result is wrapped: -10 on a ring of 100
    // becomes 90.
    if (s < 0) s += length;

    const float r = rect_.radius;
    const float left = rect_.x, top = rect_.y, right = rect_.Right(), bottom = rect_.Bottom();
    const float cx = left + rect_.width / 2;
    const float arc = kHalfPi * r;
    // Angles are in screen coordinates, so the top-right arc runs from -π/2 (straight up) to 0.
    const auto corner = [r](float x, float y, float from, float part) {
        const float angle = from + kHalfPi * part;
        return FrontPoint{x + r * std::cos(angle), y + r * std::sin(angle)};
    };
    // Straight pieces and quarter arcs, clockwise on the screen (y grows downwards).
    const float topHalf = rect_.width / 2 - r;
    const float side = rect_.height - 2 * r;
    const float across = rect_.width - 2 * r;
    if (s < topHalf) return {cx + s, top};
    s -= topHalf;
    if (s < arc) return corner(right - r, top + r, -kHalfPi, s / arc);
    s -= arc;
    if (s < side) return {right, top + r + s};
    s -= side;
    if (s < arc) return corner(right - r, bottom - r, 0, s / arc);
    s -= arc;
    if (s < across) return {right - r - s, bottom};
    s -= across;
    if (s < arc) return corner(left + r, bottom - r, kHalfPi, s / arc);
    s -= arc;
    if (s < side) return {left, bottom - r - s};
    s -= side;
    if (s < arc) return corner(left + r, top + r, 2 * kHalfPi, s / arc);
    s -= arc;
    // Whatever is left lies on the left half of the top edge, back towards the start.
    return {left + r + s, top};
}

int StripPosition(size_t element)
{
    if (element == kLogoElement) return -1;
    // Elements after the logo move down one place: element 11 becomes strip position 10.
    return static_cast<int>(element < kLogoElement ? element : element - 1);
}

size_t StripElementCount(size_t elementCount)
{
    return elementCount > kLogoElement ? elementCount - 1 : elementCount;
}

KaduFrontLayout LayOutKaduFront(size_t stripElements)
{
    KaduFrontLayout l;
    l.caseFront = {60, 40, 200, 436, 22};
    l.ring = {l.caseFront.x + 10, l.caseFront.y + 10, l.caseFront.width - 20, l.caseFront.height - 20, 14};
    l.ringWidth = 5;
    l.logoPanel = {96, 150, 128, 92, 12};
    l.logoCentre = {160, 184};
    l.logoRadius = 17;
    l.logoWidth = 6;
    l.logoSample = {l.logoCentre.x, l.logoCentre.y - l.logoRadius};
    l.powerButton = {160, 84};
    l.captions = {16, 514, 288, 72, 0};

    const RingPath ring(l.ring);
    const float piece = stripElements == 0 ? 0 : ring.Length() / static_cast<float>(stripElements);
    for (size_t i = 0; i < stripElements; ++i) {
        const float from = piece * static_cast<float>(i) + kStripGap / 2;
        const float to = piece * static_cast<float>(i + 1) - kStripGap / 2;
        std::vector<FrontPoint> line;
        // There are at least two points per piece. A 58.4-long piece minus the 3 gap is 55.4,
        // giving ceil(18.47) + 1 = 20 points.
        const int points = std::max(2, static_cast<int>(std::ceil((to - from) / kPointSpacing)) + 1);
        for (int p = 0; p < points; ++p) {
            line.push_back(ring.PointAt(from + (to - from) * static_cast<float>(p) / static_cast<float>(points - 1)));
        }
        l.strip.push_back(std::move(line));
        l.stripSamples.push_back(ring.PointAt(piece * (static_cast<float>(i) + 0.5f)));
    }
    return l;
}
