/*
 * Passes read_run_switches a lookup backed by a map, so the switches are tested without touching
 * the process environment, first with nothing set and then with a mix of valid and malformed
 * values.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "saver/run_switches.h"

namespace spirelle {
namespace {

// A name not in the map reads as an empty string, so an unset switch and an empty one look the
// same to the reader.
Run_Switches read(const std::map<std::string, std::string>& environment) {
    return read_run_switches([&](std::string_view name) {
        const auto it = environment.find(std::string(name));
        return it == environment.end() ? std::string() : it->second;
    });
}

TEST(RunSwitches, EachFrontEndReadsTheSameSwitchesByTheSameRules) {
    const Run_Switches none = read({});
    EXPECT_EQ(none.frame_log, "");
    EXPECT_EQ(none.frames + none.steady_after_s + none.warm_frames, 0);
    EXPECT_FALSE(none.memory_refused("raster"));

    const Run_Switches s = read({{"SPIRELLE_FRAME_LOG", "/tmp/f.log"},
                                 {"SPIRELLE_FRAMES", "120"},
                                 {"SPIRELLE_STEADY_AFTER", "10s"}, // not digits alone: none
                                 {"SPIRELLE_WARM_FRAMES", "3000"},
                                 {"SPIRELLE_NO_MEMORY", "bitmap,raster"}});
    EXPECT_EQ(s.frame_log, "/tmp/f.log");
    EXPECT_EQ(s.frames, 120);
    EXPECT_EQ(s.steady_after_s, 0);
    EXPECT_EQ(s.warm_frames, 3000);
    for (const char* way : {"bitmap", "raster"})
        EXPECT_TRUE(s.memory_refused(way)) << way;
    // Names are compared whole: neither the beginning of a listed name nor the entire list counts
    // as a match.
    for (const char* way : {"gdi", "rast", "bitmap,raster"})
        EXPECT_FALSE(s.memory_refused(way)) << way;
}

} // namespace
} // namespace spirelle
