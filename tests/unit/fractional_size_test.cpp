/*
 * A window side in logical units becomes pixels by a scale counted in 120ths, with halves rounded
 * up: 853 at 180 is 853 * 180 / 120 = 1279.5, which gives 1280, while 1 at 150 is 1.25 and gives
 * 1.
 */
#include <gtest/gtest.h>

#include "linux/wayland/fractional_size.h"

namespace spirelle::wayland {
namespace {

TEST(FractionalSize, TheLogicalSideTimesTheScaleRoundedHalfAwayFromZero) {
    const struct {
        std::int32_t logical;
        std::uint32_t scale_120;
        std::int32_t physical;
    } cases[] = {
        {1280, 180, 1920},   // 1.5
        {853, 180, 1280},    // 1279.5: up
        {2, 150, 3},         // 2.5: up
        {1, 150, 1},         // 1.25: down
        {1707, 135, 1920},   // 1.125: 1920.375
        {1920, 120, 1920},   // 1
        {0, 180, 0},         //
        {32767, 360, 98301}, // no overflow on the way
    };
    for (const auto& c : cases)
        EXPECT_EQ(fractional_side(c.logical, c.scale_120), c.physical)
            << c.logical << " at " << c.scale_120 << "/120";
}

} // namespace
} // namespace spirelle::wayland
