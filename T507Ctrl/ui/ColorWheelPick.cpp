/*
 * Turns a client point into a hue and saturation on the colour wheel, and from that into channel
 * bytes at the given level.
 */
#include "ui/ColorWheelPick.h"

#include <cmath>
#include <cstdlib>

bool WheelPointAt(const WheelGeometry& wheel, int x, int y, WheelPoint& point)
{
    const double dx = std::abs(x - wheel.centreX);
    const double dy = std::abs(y - wheel.centreY);
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d > wheel.radius) return false;

    // atan of |dy|/|dx| gives 0 to 90 degrees, and the two flips move this into the point's
    // quadrant with y pointing down. For example, a point left of and below the centre gives 180 -
    // a, then 360 - (180 - a) = 180 + a.
    double angle = dx == 0 ? 90.0 : std::atan(dy / dx) / 3.141592653589793 * 180.0;
    if (x < wheel.centreX) angle = 180.0 - angle;
    if (y > wheel.centreY) angle = 360.0 - angle;
    point = WheelPoint{angle, d / wheel.radius};
    return true;
}

bool PickWheelColor(const WheelGeometry& wheel, int x, int y, double level, ChannelBytes& color)
{
    WheelPoint point;
    if (!WheelPointAt(wheel, x, y, point)) return false;
    color = RgbToBytes(HsvToRgb(point.hue, point.saturation, level));
    return true;
}
