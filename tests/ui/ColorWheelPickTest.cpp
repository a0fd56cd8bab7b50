/*
 * Runs PickWheelColor with the default WheelGeometry on every entry of kWheelPickCases: a point
 * inside must return true and write the case's colour, and a point outside must return false and
 * leave the preset bytes {1, 2, 3} as they were.
 */
#include "ui/ColorWheelPick.h"
#include "ui/WheelPickCases.h"

#include <gtest/gtest.h>

namespace {

class WheelPicks : public ::testing::TestWithParam<WheelPickCase> {};

TEST_P(WheelPicks, GivesTheColourUnderThePoint)
{
    const WheelPickCase& c = GetParam();
    const ChannelBytes untouched{1, 2, 3};
    ChannelBytes picked = untouched;
    ASSERT_EQ(PickWheelColor(WheelGeometry{}, c.x, c.y, c.level, picked), c.inside);
    EXPECT_EQ(picked, c.inside ? c.color : untouched);
}

INSTANTIATE_TEST_SUITE_P(Points, WheelPicks, ::testing::ValuesIn(kWheelPickCases));

}  // namespace
