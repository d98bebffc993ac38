/*
 * Checks how saver_geometry turns a list of monitors and a layout into one window and the fields
 * drawn inside it. A table of desktops is run through it and each result is flattened to text by
 * shown(), so a single comparison covers the window, the number of fields, their order and their
 * places. The clamping of Screen_Rect and the reading of stored layout values are checked on their
 * own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saver/geometry.h"

namespace spirelle {
namespace {

using Layout = Monitor_Layout;

// The window is given by its corners, each field by its place and size, as in "window 0 0 1920
// 1080 | 0 0 1920x1080". A result without fields ends after the window.
std::string shown(const Saver_Geometry& g) {
    std::string s = "window " + std::to_string(g.window.left) + " " + std::to_string(g.window.top) +
                    " " + std::to_string(g.window.right) + " " + std::to_string(g.window.bottom);
    for (const Window_Field& f : g.fields)
        s += " | " + std::to_string(f.x) + " " + std::to_string(f.y) + " " +
             std::to_string(f.width) + "x" + std::to_string(f.height);
    return s;
}

struct Case {
    const char* what;
    std::vector<Monitor> monitors;
    Layout layout;
    const char* want; // as shown() gives it
};

// The ends of the 32-bit range, for corners whose distance does not fit in 32 bits.
constexpr std::int32_t lo = INT32_MIN, hi = INT32_MAX;

TEST(SaverGeometry, FieldsOfEachLayout) {
    const std::vector<Monitor> two{{{0, 0, 1920, 1080}, true}, {{1920, 0, 3840, 1080}, false}};
    // The primary in the middle, the way a desktop lists them: left, primary, right.
    const std::vector<Monitor> three{
        {{-1920, 0, 0, 1080}, false}, {{0, 0, 1920, 1080}, true}, {{1920, 0, 3840, 1080}, false}};
    // The window's corner is the smallest left and top, -1024 and -300. Fields count from that
    // corner, so the primary at 0, 0 lands at 1024, 300. It comes first among the fields although
    // it is second in this list.
    const std::vector<Monitor> mixed{
        {{1600, -300, 2880, 724}, false}, {{0, 0, 1600, 900}, true}, {{-1024, 200, 0, 968}, false}};
    // With Each, the primary's field leads and the others follow in list order. A side over 32767
    // is cut to that and centred: 40000 - 32767 = 7233, half of it rounded down is 3616. The
    // window spans all monitors with area, even when Primary leaves just one field.
    const Case cases[] = {
        {"one monitor",
         {{{0, 0, 1920, 1080}, true}},
         Layout::Each,
         "window 0 0 1920 1080 | 0 0 1920x1080"},
        {"one monitor across",
         {{{0, 0, 1920, 1080}, true}},
         Layout::Across,
         "window 0 0 1920 1080 | 0 0 1920x1080"},
        {"two side by side", two, Layout::Each,
         "window 0 0 3840 1080 | 0 0 1920x1080 | 1920 0 1920x1080"},
        {"two across", two, Layout::Across, "window 0 0 3840 1080 | 0 0 3840x1080"},
        {"two, the primary alone", two, Layout::Primary, "window 0 0 3840 1080 | 0 0 1920x1080"},
        {"three, the primary in the middle", three, Layout::Each,
         "window -1920 0 3840 1080 | 1920 0 1920x1080 | 0 0 1920x1080 | 3840 0 1920x1080"},
        {"three across", three, Layout::Across, "window -1920 0 3840 1080 | 0 0 5760x1080"},
        {"three, the primary alone", three, Layout::Primary,
         "window -1920 0 3840 1080 | 1920 0 1920x1080"},
        {"one above the primary",
         {{{0, 0, 1920, 1080}, true}, {{0, -1440, 2560, 0}, false}},
         Layout::Each,
         "window 0 -1440 2560 1080 | 0 1440 1920x1080 | 0 0 2560x1440"},
        {"different sizes, negative coordinates all round", mixed, Layout::Each,
         "window -1024 -300 2880 968 | 1024 300 1600x900 | 2624 0 1280x1024 | 0 500 1024x768"},
        {"different sizes across", mixed, Layout::Across,
         "window -1024 -300 2880 968 | 0 0 3904x1268"},
        {"none flagged: the first is the primary",
         {{{100, 0, 900, 600}, false}, {{900, 0, 1700, 600}, false}},
         Layout::Each,
         "window 100 0 1700 600 | 0 0 800x600 | 800 0 800x600"},
        {"monitors without area are left out",
         {{{0, 0, 0, 0}, true},
          {{0, 0, 1024, 768}, false},
          {{1024, 0, 1024, 768}, false},
          {{5000, 5000, 4000, 6000}, false}},
         Layout::Each,
         "window 0 0 1024 768 | 0 0 1024x768"},
        {"no monitors", {}, Layout::Each, "window 0 0 0 0"},
        {"no monitors across", {}, Layout::Across, "window 0 0 0 0"},
        {"a huge monitor: the field held to Scr_Width's range, centred",
         {{{0, 0, 40000, 50000}, true}},
         Layout::Each,
         "window 0 0 40000 50000 | 3616 8616 32767x32767"},
        {"a wide desktop across: centred, held",
         {{{0, 0, 30000, 1000}, true}, {{30000, 0, 60000, 1000}, false}},
         Layout::Across,
         "window 0 0 60000 1000 | 13616 0 32767x1000"},
        // Corners more than 2^31 apart: sizes and places are worked out in 64
        // bits and held to 32.
        {"one monitor as wide as the coordinates go",
         {{{lo, lo, hi, hi}, true}},
         Layout::Each,
         "window -2147483648 -2147483648 2147483647 2147483647 | 2147467264 2147467264 "
         "32767x32767"},
        {"the primary 2^32 pixels from the left",
         {{{lo, 0, 0, 10}, false}, {{hi - 10, 0, hi, 10}, true}},
         Layout::Each,
         "window -2147483648 0 2147483647 10 | 2147483647 0 10x10 | 1073725440 0 32767x10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(saver_geometry(c.monitors, c.layout)), c.want) << c.what;
    // The true width is 2^32 - 1, which is held to the largest 32-bit value instead of wrapping to
    // -1. The reversed rectangle below is held at the other end.
    EXPECT_EQ((Screen_Rect{lo, lo, hi, hi}.width()), hi);
    EXPECT_EQ((Screen_Rect{hi, hi, lo, lo}.height()), lo);
}

TEST(SaverGeometry, StoredLayoutValues) {
    EXPECT_EQ(monitor_layout(0), Layout::Each);
    EXPECT_EQ(monitor_layout(1), Layout::Across);
    EXPECT_EQ(monitor_layout(2), Layout::Primary);
    // Values outside 0 to 2, negative ones included, fall back to Each.
    for (const std::int16_t other : {-1, 3, 32767, -32768})
        EXPECT_EQ(monitor_layout(other), Layout::Each) << other;
}

} // namespace
} // namespace spirelle
