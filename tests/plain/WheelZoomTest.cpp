// The zoom factor of a wheel event over a tool slot's preview.
#include "Widgets/WheelZoom.h"

#include <gtest/gtest.h>

namespace {

TEST(WheelZoomTest, NotchesZoomByTheLinearFactorAndManyAtOnceStayPositive)
{
    struct Case {
        float delta;
        bool fine;
        float factor;
    } cases[] = {
        {120.0f, false, 0.88f},    {-120.0f, false, 1.12f},
        {120.0f, true, 0.988f},    {900.0f, false, 0.1f}, // 7.5 notches in one event: still the plain factor
        {1000.0f, false, 0.1f},                           // would be 0
        {2400.0f, false, 0.1f},                           // would be negative and mirror the preview
        {-20000.0f, false, 10.0f}, {0.0f, false, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(wheelZoomFactor(c.delta, c.fine), c.factor, 1e-6f) << c.delta << (c.fine ? " fine" : "");
}

} // namespace
