/*
 * Checks that first_surface tries its makers in order and keeps the first surface it gets. An
 * empty result and a std::bad_alloc both mean "try the next one", so running out of memory does
 * not escape to the caller.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "saver/surface_choice.h"

namespace spirelle {
namespace {

using Maker = std::function<std::unique_ptr<std::string>()>;

// Makers that give a surface (named), give none, or run out of memory.
Maker gives(const char* name) {
    return [=] { return std::make_unique<std::string>(name); };
}
Maker gives_none() {
    return [] { return std::unique_ptr<std::string>(); };
}
Maker out_of_memory() {
    // The return type has to be written out: a body that only throws would be deduced as void and
    // would not fit Maker.
    return []() -> std::unique_ptr<std::string> { throw std::bad_alloc(); };
}

TEST(SurfaceChoice, FallsBackWayByWayThenToTheBackgroundAlone) {
    const struct {
        const char* name;
        std::vector<Maker> makers;
        // Index of the maker that succeeded; when none did, it equals the number of makers, as the
        // 3 in the last row.
        std::size_t way;
        const char* surface; // nullptr: none
    } cases[] = {
        {"the first way", {gives("raster"), gives("bitmap")}, 0, "raster"},
        {"no memory for the first", {out_of_memory(), gives("bitmap"), gives("gdi")}, 1, "bitmap"},
        {"none, then no memory", {gives_none(), out_of_memory(), gives("gdi")}, 2, "gdi"},
        {"no way at all", {out_of_memory(), gives_none(), out_of_memory()}, 3, nullptr},
    };
    for (const auto& c : cases) {
        auto chosen = first_surface<std::unique_ptr<std::string>>(c.makers);
        EXPECT_EQ(chosen.way, c.way) << c.name;
        if (c.surface) {
            ASSERT_TRUE(chosen.surface) << c.name;
            EXPECT_EQ(*chosen.surface, c.surface) << c.name;
        } else {
            EXPECT_FALSE(chosen.surface) << c.name;
        }
    }
}

} // namespace
} // namespace spirelle
