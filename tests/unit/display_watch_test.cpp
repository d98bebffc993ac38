/*
 * Rows of display events are fed to a Display_Watch one at a time, and each answer is turned into
 * a short text by shown, so that a whole row compares as a list. An answer says whether to draw,
 * whether the next frame must be complete and whether the monitors must be listed again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saver/display_watch.h"

namespace spirelle {
namespace {

using E = Display_Event;

// Each response as "draw", "pause", with "+full" and "+list" when asked.
std::string shown(const Display_Response& r) {
    std::string s = r.draw ? "draw" : "pause";
    if (r.full_frame) s += "+full";
    if (r.enumerate) s += "+list";
    return s;
}

struct Case {
    const char* what;
    std::vector<Display_Event> events;
    std::vector<std::string> want; // one a event
};

TEST(DisplayWatch, DrawsOnlyWhileTheDisplayIsOnAndShowsTheWholePictureWhenItComesBack) {
    const Case cases[] = {
        {"the first report after registering, on", {E::On}, {"draw"}},
        {"off, then on", {E::Off, E::On}, {"pause", "draw+full"}},
        {"off, then dimmed: a dimmed panel is seen", {E::Off, E::Dimmed}, {"pause", "draw+full"}},
        {"dimmed, then on: it never went dark", {E::Dimmed, E::On}, {"draw", "draw"}},
        {"off reported twice, then on", {E::Off, E::Off, E::On}, {"pause", "pause", "draw+full"}},
        {"woke from sleep while on", {E::Woke}, {"draw+full+list"}},
        {"woke from sleep after the display went off",
         {E::Off, E::Woke},
         {"pause", "draw+full+list"}},
        {"monitors changed while on", {E::Monitors_Changed}, {"draw+full+list"}},
        {"monitors changed while off: laid out now, shown when on",
         {E::Off, E::Monitors_Changed, E::On},
         {"pause", "pause+list", "draw+full"}},
        {"off after waking", {E::Woke, E::Off}, {"draw+full+list", "pause"}},
    };
    for (const Case& c : cases) {
        // Each row gets its own watch, which starts as if the display were on: a first Dimmed or
        // On gives a plain draw with no full frame.
        Display_Watch watch;
        std::vector<std::string> got;
        for (const Display_Event e : c.events)
            got.push_back(shown(watch.on(e)));
        EXPECT_EQ(got, c.want) << c.what;
        // drawing() must agree with the last answer. The prefix is compared because that answer
        // may carry "+full" or "+list", and a row needs at least one event for back().
        EXPECT_EQ(watch.drawing(), got.back().starts_with("draw")) << c.what;
    }
}

} // namespace
} // namespace spirelle
