#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/random.h"
#include "saver/change_map.h"
#include "saver/raster.h"
#include "settings/settings_table.h"
#include "saver/ring_field.h"
#include "settings/settings.h"

namespace spirelle {

// Found by argument lookup from the comparisons and messages of the tests.
static bool operator==(const Pixel_Box& a, const Pixel_Box& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

[[maybe_unused]] static void PrintTo(const Pixel_Box& b, std::ostream* out) {
    *out << "{" << b.left << "," << b.top << "," << b.right << "," << b.bottom << "}";
}

namespace {

struct Span {
    std::int32_t y, x0, x1;
};

std::vector<Pixel_Box> rects(std::span<const Pixel_Box> taken) {
    return {taken.begin(), taken.end()};
}

TEST(ChangeMap, GivesTheMarkedTilesAsFewRectanglesWithinThePicture) {
    // Tiles of 4 x 4 pixels over 38 x 18: the last column and row are cut short.
    const struct {
        const char* what;
        std::vector<Span> spans;
        std::int32_t gap;
        std::vector<Pixel_Box> want;
    } cases[] = {
        {"one pixel, its tile", {{5, 6, 6}}, 1, {{4, 4, 8, 8}}},
        {"a span over three tiles", {{0, 3, 9}}, 1, {{0, 0, 12, 4}}},
        {"a gap of one tile is taken in", {{0, 0, 0}, {0, 8, 8}}, 1, {{0, 0, 12, 4}}},
        {"but not without a gap allowed", {{0, 0, 0}, {0, 8, 8}}, 0, {{0, 0, 4, 4}, {8, 0, 12, 4}}},
        {"a gap of two tiles is not", {{0, 0, 0}, {0, 12, 12}}, 1, {{0, 0, 4, 4}, {12, 0, 16, 4}}},
        {"the same columns on rows below: one rectangle",
         {{1, 4, 7}, {6, 4, 5}, {9, 6, 7}},
         1,
         {{4, 0, 8, 12}}},
        {"other columns below: rectangles of their own",
         {{1, 4, 7}, {6, 8, 9}},
         1,
         {{4, 0, 8, 4}, {8, 4, 12, 8}}},
        {"a row left empty splits them", {{1, 4, 7}, {9, 4, 7}}, 1, {{4, 0, 8, 4}, {4, 8, 8, 12}}},
        {"cut at the picture's edges", {{17, 37, 37}}, 1, {{36, 16, 38, 18}}},
    };
    Change_Map map(38, 18, 2, 2);
    for (const auto& c : cases) {
        for (const Span& s : c.spans)
            map.mark_span(s.y, s.x0, s.x1);
        EXPECT_EQ(rects(map.take(c.gap)), c.want) << c.what;
        EXPECT_TRUE(map.take(c.gap).empty()) << c.what << ": a take starts afresh";
    }
    map.mark_all();
    EXPECT_EQ(rects(map.take()), (std::vector<Pixel_Box>{{0, 0, 38, 18}}));
}

// Banded, as a region's data lists rectangles: a band is whole tile rows, and
// goes on down only while the runs of the rows stay the same.
TEST(ChangeMap, GivesTheMarkedTilesInBands) {
    const struct {
        const char* what;
        std::vector<Span> spans;
        std::vector<Pixel_Box> want;
    } cases[] = {
        {"rows of the same runs: one band", {{1, 4, 7}, {6, 4, 5}, {9, 6, 7}}, {{4, 0, 8, 12}}},
        {"two runs on alike rows: one band of two",
         {{0, 0, 0}, {0, 12, 12}, {5, 0, 0}, {5, 12, 12}},
         {{0, 0, 4, 8}, {12, 0, 16, 8}}},
        {"a row with one of the runs: a band of its own",
         {{0, 0, 0}, {0, 12, 12}, {5, 0, 0}},
         {{0, 0, 4, 4}, {12, 0, 16, 4}, {0, 4, 4, 8}}},
        {"other columns below", {{1, 4, 7}, {6, 8, 9}}, {{4, 0, 8, 4}, {8, 4, 12, 8}}},
        {"a row left empty ends the band", {{1, 4, 7}, {9, 4, 7}}, {{4, 0, 8, 4}, {4, 8, 8, 12}}},
        {"gaps of one tile taken in, cut at the edges",
         {{17, 29, 29}, {17, 37, 37}},
         {{28, 16, 38, 18}}},
    };
    Change_Map map(38, 18, 2, 2);
    for (const auto& c : cases) {
        for (const Span& s : c.spans)
            map.mark_span(s.y, s.x0, s.x1);
        EXPECT_EQ(rects(map.take_bands()), c.want) << c.what;
        EXPECT_TRUE(map.take_bands().empty()) << c.what << ": a take starts afresh";
    }
}

TEST(ChangeMap, ManyRectanglesGoOutAsTheBoxOfTheMarkedRows) {
    // Every third tile, a column further on each row, of 400 x 400 tiles: over
    // 50000 runs that no two rows share, past what a take hands out, so the
    // marked rows go out as one rectangle.
    Change_Map map(400, 400, 0, 0);
    for (std::int32_t y = 10; y < 400; ++y)
        for (std::int32_t x = y % 3; x < 400; x += 3)
            map.mark_span(y, x, x);
    EXPECT_EQ(rects(map.take()), (std::vector<Pixel_Box>{{0, 10, 400, 400}}));
    EXPECT_TRUE(map.take().empty());
    for (std::int32_t y = 10; y < 400; ++y)
        for (std::int32_t x = y % 3; x < 400; x += 3)
            map.mark_span(y, x, x);
    EXPECT_EQ(rects(map.take_bands()), (std::vector<Pixel_Box>{{0, 10, 400, 400}}));
}

TEST(ChangeMap, AnEmptyMapMarksNothing) {
    for (Change_Map map : {Change_Map(), Change_Map(0, 10, 4, 4), Change_Map(10, 10, 17, 4),
                           Change_Map(10, 10, 4, -1)}) {
        EXPECT_TRUE(map.empty());
        map.mark_all();
        EXPECT_TRUE(map.take().empty());
    }
}

// The defaults, but rings that end in red rather than the background's black.
Settings red_ended_settings() {
    Settings s = default_settings();
    s.Ring_Color[1] = 0x0000FF;
    return s;
}

// Rectangles in bands: each band's of the same rows, left to right and apart,
// the bands top to bottom.
void expect_banded(std::span<const Pixel_Box> bands) {
    for (std::size_t i = 1; i < bands.size(); ++i) {
        const Pixel_Box &a = bands[i - 1], &b = bands[i];
        if (a.top == b.top)
            EXPECT_TRUE(a.bottom == b.bottom && a.right < b.left) << i;
        else
            EXPECT_LE(a.bottom, b.top) << i;
    }
}

// A screen that gets only what take_changed_tiles (or take_changed_bands)
// hands out, copied from the picture a frame at a time, must show every pixel
// of the picture after each frame, whatever the layout, with circles cut by the
// picture's edges and circles too large to step.
TEST(RasterTiles, CopyingTheTilesAloneKeepsTheScreenEqualToThePicture) {
    const std::int32_t width = 333, height = 201; // no whole number of tiles
    for (const bool in_bands : {false, true})
        for (const Pixel_Layout layout :
             {Layout_Xrgb32, Layout_Rgb565, Pixel_Layout{1, 0xE0, 0x1C, 0x03}}) {
            SCOPED_TRACE(in_bands ? "in bands" : "as tiles");
            Raster picture(width, height, layout);
            picture.fill(0x102030);
            picture.track_tiles(4, 4);
            const Pixel_View v = picture.view();
            const std::size_t bytes = static_cast<std::size_t>(v.stride) * height;
            std::vector<std::byte> screen(bytes);
            const auto copy = [&] {
                const std::span<const Pixel_Box> taken =
                    in_bands ? picture.take_changed_bands() : picture.take_changed_tiles();
                if (in_bands) expect_banded(taken);
                for (const Pixel_Box& b : taken) {
                    ASSERT_FALSE(b.empty());
                    ASSERT_TRUE(b.left >= 0 && b.top >= 0 && b.right <= width &&
                                b.bottom <= height);
                    for (std::int32_t y = b.top; y < b.bottom; ++y) {
                        const std::size_t at =
                            static_cast<std::size_t>(y) * v.stride +
                            static_cast<std::size_t>(b.left) * layout.bytes_per_pixel;
                        std::memcpy(
                            screen.data() + at, static_cast<const std::byte*>(v.pixels) + at,
                            static_cast<std::size_t>(b.right - b.left) * layout.bytes_per_pixel);
                    }
                }
            };
            copy(); // the fill before the tiles were kept reaches the screen too
            ASSERT_EQ(std::memcmp(screen.data(), v.pixels, bytes), 0) << layout.bytes_per_pixel;

            const Settings settings = red_ended_settings();
            Ring_Field field = set_up_ring_field(settings, width, height);
            Random random;
            for (int frame = 0; frame < 400; ++frame) {
                draw_frame(field, random, picture);
                if (frame % 50 == 0) {
                    picture.circle(-40.0f, 100.5f, 90.0f, 0x00FF00);       // cut on the left
                    picture.circle(300.0f, 220.0f, 60.0f, 0xFF00FF);       // cut below
                    picture.circle(166.0f, 9e5f, 9e5f - 150.0f, 0x00FFFF); // too large to step
                }
                twirl_step(field, settings.Twirl_Auto);
                copy();
                ASSERT_EQ(std::memcmp(screen.data(), v.pixels, bytes), 0)
                    << layout.bytes_per_pixel << " bytes a pixel, frame " << frame;
            }
        }
}

// The point of the tiles: at a large size the box of a frame's circles is
// nearly the whole picture, the tiles a small part of it.
TEST(RasterTiles, AFrameAtFourKWritesAFractionOfTheTilesOfItsBox) {
    const std::int32_t width = 3840, height = 2160;
    Raster picture(width, height);
    picture.track_tiles(4, 4);
    const Settings settings = red_ended_settings();
    Ring_Field field = set_up_ring_field(settings, width, height);
    Random random;
    for (int frame = 0; frame < 700; ++frame) {
        draw_frame(field, random, picture);
        twirl_step(field, settings.Twirl_Auto);
        const Pixel_Box box = picture.take_changed();
        const auto tiles = picture.take_changed_tiles();
        if (frame < 600) continue;
        double area = 0;
        for (const Pixel_Box& b : tiles)
            area += double(b.right - b.left) * (b.bottom - b.top);
        const double box_area = double(box.right - box.left) * (box.bottom - box.top);
        EXPECT_GT(box_area, 0.9 * width * height);
        EXPECT_LT(area, 0.3 * box_area) << frame;
        EXPECT_LT(tiles.size(), 4096u) << frame;
    }
}

} // namespace
} // namespace spirelle
