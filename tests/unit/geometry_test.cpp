#include <gtest/gtest.h>

#include <vector>

#include "saver/geometry.h"

namespace spirelle {
namespace {

struct Want {
    Screen_Rect window;
    std::int32_t field_x, field_y;
    std::int16_t width, height;
};

void expect_geometry(const std::vector<Monitor>& monitors, const Want& want, const char* what) {
    const Saver_Geometry g = saver_geometry(monitors);
    EXPECT_EQ(g.window.left, want.window.left) << what;
    EXPECT_EQ(g.window.top, want.window.top) << what;
    EXPECT_EQ(g.window.right, want.window.right) << what;
    EXPECT_EQ(g.window.bottom, want.window.bottom) << what;
    EXPECT_EQ(g.field_x, want.field_x) << what;
    EXPECT_EQ(g.field_y, want.field_y) << what;
    EXPECT_EQ(g.Scr_Width, want.width) << what;
    EXPECT_EQ(g.Scr_Height, want.height) << what;
}

TEST(SaverGeometry, WindowCoversEveryMonitorAndTheFieldSitsOnThePrimary) {
    expect_geometry({{{0, 0, 1920, 1080}, true}}, {{0, 0, 1920, 1080}, 0, 0, 1920, 1080},
                    "one monitor");
    expect_geometry({{{0, 0, 1920, 1080}, true}, {{1920, 0, 3840, 1080}, false}},
                    {{0, 0, 3840, 1080}, 0, 0, 1920, 1080}, "two side by side");
    expect_geometry({{{-1280, 0, 0, 1024}, false}, {{0, 0, 1920, 1080}, true}},
                    {{-1280, 0, 1920, 1080}, 1280, 0, 1920, 1080}, "primary not leftmost");
    expect_geometry({{{0, 0, 2560, 1440}, true}, {{2560, 360, 3840, 1080}, false}},
                    {{0, 0, 3840, 1440}, 0, 0, 2560, 1440}, "different heights");
    expect_geometry({{{1600, -300, 2880, 724}, false},
                     {{0, 0, 1600, 900}, true},
                     {{-1024, 200, 0, 968}, false}},
                    {{-1024, -300, 2880, 968}, 1024, 300, 1600, 900},
                    "negative coordinates all round");
}

TEST(SaverGeometry, OddListsStaySafe) {
    expect_geometry({}, {{0, 0, 0, 0}, 0, 0, 0, 0}, "no monitors");
    expect_geometry({{{100, 0, 900, 600}, false}, {{900, 0, 1700, 600}, false}},
                    {{100, 0, 1700, 600}, 0, 0, 800, 600}, "none flagged: the first");
    expect_geometry({{{0, 0, 0, 0}, true}, {{0, 0, 1024, 768}, false}},
                    {{0, 0, 1024, 768}, 0, 0, 1024, 768}, "a primary without area is ignored");
    expect_geometry({{{0, 0, 40000, 50000}, true}}, {{0, 0, 40000, 50000}, 0, 0, 32767, 32767},
                    "field held to the range of Scr_Width");
    // Corners more than 2^31 apart: the sizes and the field's place are worked
    // out in 64 bits and held to 32.
    constexpr std::int32_t lo = INT32_MIN, hi = INT32_MAX;
    expect_geometry({{{lo, lo, hi, hi}, true}}, {{lo, lo, hi, hi}, 0, 0, 32767, 32767},
                    "one monitor as wide as the coordinates go");
    expect_geometry({{{lo, 0, 0, 10}, false}, {{hi - 10, 0, hi, 10}, true}},
                    {{lo, 0, hi, 10}, hi, 0, 10, 10}, "the primary 2^32 pixels from the left");
    EXPECT_EQ((Screen_Rect{lo, lo, hi, hi}.width()), hi);
    EXPECT_EQ((Screen_Rect{hi, hi, lo, lo}.height()), lo);
}

} // namespace
} // namespace spirelle
