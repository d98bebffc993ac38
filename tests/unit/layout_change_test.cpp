/*
 * Each row gives the monitors before and after a change and a layout, and checks what
 * change_layout makes of them: the new fields, which of them carry on an old field, and which old
 * fields are dropped. shown writes the result as one line, so a row holds its expected value as
 * readable text. The second test ties the new geometry to the one that saver_geometry gives for a
 * fresh start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saver/layout_change.h"

namespace spirelle {
namespace {

using Layout = Monitor_Layout;

// Takes a position and a size, while a Monitor stores its edges, so right is left + width and
// bottom is top + height.
Monitor screen(const char* name, std::int32_t left, std::int32_t top, std::int32_t width,
               std::int32_t height, bool primary = false) {
    return {{left, top, left + width, top + height}, primary, name};
}

// The change as one line: each new field "x y WxH" and what it is ("kept N"
// or "new"), then the old fields dropped.
std::string shown(const Layout_Change& c) {
    std::string s;
    for (std::size_t i = 0; i < c.geometry.fields.size(); ++i) {
        const Window_Field& f = c.geometry.fields[i];
        s += std::to_string(f.x) + ' ' + std::to_string(f.y) + ' ' + std::to_string(f.width) + 'x' +
             std::to_string(f.height);
        // kept_from runs parallel to the fields. A set entry is the index of the old field that
        // goes on here, and an empty one means the field starts anew.
        if (c.kept_from[i]) {
            s += " kept ";
            s += std::to_string(*c.kept_from[i]);
        } else {
            s += " new";
        }
        s += " | ";
    }
    // The word is written even with nothing behind it, so the text of a change that drops no field
    // ends in "dropped".
    s += "dropped";
    for (const std::size_t d : c.dropped) {
        s += ' ';
        s += std::to_string(d);
    }
    return s;
}

struct Case {
    const char* what;
    std::vector<Monitor> before, after;
    Layout layout;
    const char* want;
};

// In the Each layout a field is kept if its monitor has the same name and size, wherever it now
// stands. The primary's field comes first, then the others in list order, and kept numbers count
// the old fields in that same order. Positions are measured from the window's corner: with a
// monitor added at -1600, the one at 0 moves to 1600 and the one at 1920 to 3520.
TEST(LayoutChange, FieldsKeptStartedAndDroppedInEachLayout) {
    const Monitor a = screen("A", 0, 0, 1920, 1080, true);
    const Monitor b = screen("B", 1920, 0, 1280, 1024);
    const Monitor c = screen("C", -1600, 0, 1600, 900);
    // The primary made B: the system lays every monitor out again around it.
    const Monitor a_moved = screen("A", -1920, 0, 1920, 1080);
    // This monitor is the same size as before and only its position and primary mark differ, so
    // its field can go on. The smaller version of A below has another size, so its old field is
    // dropped and a new one starts.
    const Monitor b_primary = screen("B", 0, 0, 1280, 1024, true);
    const Monitor a_smaller = screen("A", 0, 0, 1280, 720, true);
    const Monitor b_beside_smaller = screen("B", 1280, 0, 1280, 1024);
    // Without names (a system that gives none), a monitor is its rectangle.
    const Monitor anon_a = screen("", 0, 0, 1920, 1080, true);
    // With no name to go by, the rectangle has to match in full, so a monitor that moved down by
    // 100 counts as another one.
    const Monitor anon_b = screen("", 1920, 0, 1280, 1024);

    const Case cases[] = {
        {"nothing changed",
         {a, b},
         {a, b},
         Layout::Each,
         "0 0 1920x1080 kept 0 | 1920 0 1280x1024 kept 1 | dropped"},
        {"one added on the right",
         {a},
         {a, b},
         Layout::Each,
         "0 0 1920x1080 kept 0 | 1920 0 1280x1024 new | dropped"},
        {"one added on the left moves the others in the window",
         {a, b},
         {c, a, b},
         Layout::Each,
         "1600 0 1920x1080 kept 0 | 0 0 1600x900 new | 3520 0 1280x1024 kept 1 | dropped"},
        {"one removed", {a, b}, {a}, Layout::Each, "0 0 1920x1080 kept 0 | dropped 1"},
        {"the primary removed: the other becomes the primary",
         {a, b},
         {b_primary},
         Layout::Each,
         "0 0 1280x1024 kept 1 | dropped 0"},
        {"the primary moved to the other monitor",
         {a, b},
         {a_moved, b_primary},
         Layout::Each,
         "1920 0 1280x1024 kept 1 | 0 0 1920x1080 kept 0 | dropped"},
        {"the primary's resolution changed",
         {a, b},
         {a_smaller, b_beside_smaller},
         Layout::Each,
         "0 0 1280x720 new | 1280 0 1280x1024 kept 1 | dropped 0"},
        {"everything removed", {a, b}, {}, Layout::Each, "dropped 0 1"},
        {"everything restored",
         {},
         {a, b},
         Layout::Each,
         "0 0 1920x1080 new | 1920 0 1280x1024 new | dropped"},
        {"without names, the same rectangles",
         {anon_a, anon_b},
         {anon_a},
         Layout::Each,
         "0 0 1920x1080 kept 0 | dropped 1"},
        {"without names, a moved monitor is another",
         {anon_a, anon_b},
         {anon_a, screen("", 1920, 100, 1280, 1024)},
         Layout::Each,
         "0 0 1920x1080 kept 0 | 1920 100 1280x1024 new | dropped 1"},

        {"across: one added widens the field",
         {a},
         {a, b},
         Layout::Across,
         "0 0 3200x1080 new | dropped 0"},
        {"across: the same desktop listed anew",
         {a, b},
         {a_moved, b_primary},
         Layout::Across,
         "0 0 3200x1080 kept 0 | dropped"},
        {"across: everything removed then restored",
         {},
         {a},
         Layout::Across,
         "0 0 1920x1080 new | dropped"},
        {"across: everything removed", {a}, {}, Layout::Across, "dropped 0"},

        {"primary: one added beside it",
         {a},
         {c, a},
         Layout::Primary,
         "1600 0 1920x1080 kept 0 | dropped"},
        {"primary: another monitor made the primary",
         {a, b},
         {a_moved, b_primary},
         Layout::Primary,
         "1920 0 1280x1024 new | dropped 0"},
        {"primary: the other removed",
         {a, b},
         {a},
         Layout::Primary,
         "0 0 1920x1080 kept 0 | dropped"},
        {"primary: its resolution changed",
         {a},
         {a_smaller},
         Layout::Primary,
         "0 0 1280x720 new | dropped 0"},
    };
    // Across has a single field around all monitors: 1920 + 1280 gives 3200 wide, and the taller
    // one gives 1080. It is kept as long as that size stays, even if the desktop now starts at
    // -1920. Primary has a field on the primary monitor only, but its position still counts from
    // the corner of the whole desktop, hence 1600 once a monitor is added on the left.
    for (const Case& c : cases)
        EXPECT_EQ(shown(change_layout(c.before, c.after, c.layout)), c.want) << c.what;
}

// A saver that adapts while running must end up with the same geometry as one started on the new
// monitors, or its picture would depend on how it got there.
TEST(LayoutChange, TheNewGeometryIsTheOneTheSaverStartsWith) {
    const std::vector<Monitor> before{screen("A", 0, 0, 1920, 1080, true)};
    // The added monitor reaches to the left of and above the old one, so both axes of the window's
    // corner change: A, at 0 0 on the desktop, lies at 2560 360 in a window that spans both.
    const std::vector<Monitor> after{screen("B", -2560, -360, 2560, 1440),
                                     screen("A", 0, 0, 1920, 1080, true)};
    for (const Layout layout : {Layout::Each, Layout::Across, Layout::Primary}) {
        const Layout_Change c = change_layout(before, after, layout);
        const Saver_Geometry fresh = saver_geometry(after, layout);
        EXPECT_EQ(c.geometry.window.left, fresh.window.left);
        EXPECT_EQ(c.geometry.window.bottom, fresh.window.bottom);
        ASSERT_EQ(c.geometry.fields.size(), fresh.fields.size());
        // One entry for each field is a rule that callers depend on when they index kept_from by
        // field, as shown does.
        ASSERT_EQ(c.kept_from.size(), fresh.fields.size());
        for (std::size_t i = 0; i < fresh.fields.size(); ++i) {
            EXPECT_EQ(c.geometry.fields[i].x, fresh.fields[i].x);
            EXPECT_EQ(c.geometry.fields[i].y, fresh.fields[i].y);
        }
    }
}

} // namespace
} // namespace spirelle
