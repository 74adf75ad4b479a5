#pragma once
// Points of a colour wheel in its widget's units, for tests that click the
// wheel as a person does.
#include "Widgets/ColorWidgets.h"

#include <QPoint>

#include <cmath>

namespace tam::test {

// The middle of the hue ring at an angle in degrees, counter-clockwise from
// the right (hue 0, red, lies right of the centre).
inline QPoint wheelRing(const ColorWheel& wheel, float degrees)
{
    const float a = degrees * 3.14159265f / 180.0f;
    const float r = (wheel.innerRadius + wheel.outerRadius) / 2.0f;
    return QPoint(int(wheel.center.x + std::cos(a) * r),
                  int(float(wheel.height()) - (wheel.center.y + std::sin(a) * r)));
}

// Just below the triangle's apex: the ring's hue at almost full saturation
// and half lightness.
inline QPoint wheelTriangleApex(const ColorWheel& wheel)
{
    const WheelPoint& apex = wheel.triangle[0];
    return QPoint(int(apex.x), int(float(wheel.height()) - (apex.y - 5.0f)));
}

} // namespace tam::test
