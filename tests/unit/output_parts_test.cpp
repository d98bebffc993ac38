#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <vector>

#include "saver/geometry.h"
#include "saver/raster.h"
#include "saver/saver_run.h"
#include "fakes/fake_clock.h"

namespace spirelle {
namespace {

Settings defaults() { return Load_Settings({"/nonexistent/Spirelle.ini", {}}); }

// The memory of the picture's part at (x, y) of that size, as the Windows
// saver gives each field of its one window.
Pixel_View part_of(const Raster& picture, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height) {
    Pixel_View v = picture.view();
    v.pixels = static_cast<std::byte*>(v.pixels) + y * v.stride + x * v.layout.bytes_per_pixel;
    v.width = width;
    v.height = height;
    return v;
}

constexpr int Frames = 400;

// The saver's one window over every monitor, each field drawn on a view of
// its part of the window's picture.
Raster one_window(const Settings& s, const Saver_Geometry& g) {
    Raster window(g.window.width(), g.window.height());
    window.fill(s.background());
    std::deque<Raster> views;
    std::deque<Kept_Target> targets;
    fakes::Fake_Clock clock;
    Saver_Run run(s, clock, {.period = {}});
    for (const Window_Field& f : g.fields) {
        targets.emplace_back(views.emplace_back(part_of(window, f.x, f.y, f.width, f.height)));
        run.add_field(targets.back(), f.width, f.height);
    }
    for (int k = 0; k < Frames; ++k)
        run.step();
    return window;
}

// A picture for each output, each field drawn over the outputs it spans, at
// its origin on each.
std::vector<Raster> per_output(const Settings& s, const Saver_Geometry& g,
                               const std::vector<Monitor>& outputs) {
    std::vector<Raster> pictures;
    for (const Monitor& o : outputs) {
        pictures.emplace_back(o.rect.width(), o.rect.height());
        pictures.back().fill(s.background());
    }
    std::deque<Raster> parts;
    std::vector<Split_Surface> splits(g.fields.size());
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (const Output_Part& p : output_parts(g, outputs[i].rect)) {
            Raster& part = parts.emplace_back(pictures[i].view());
            part.set_origin(p.origin_x, p.origin_y);
            splits[p.field].add(part);
        }
    std::deque<Kept_Target> targets;
    fakes::Fake_Clock clock;
    Saver_Run run(s, clock, {.period = {}});
    for (std::size_t i = 0; i < g.fields.size(); ++i) {
        targets.emplace_back(splits[i]);
        run.add_field(targets.back(), g.fields[i].width, g.fields[i].height);
    }
    for (int k = 0; k < Frames; ++k)
        run.step();
    return pictures;
}

// Two outputs of different sizes, the second higher up: "across" is one field
// over both, cut where they meet.
TEST(OutputParts, EachOutputsPicturesEqualTheOneWindowsPixelForPixel) {
    const Settings s = defaults();
    const std::vector<Monitor> outputs{{{0, 0, 200, 150}, true}, {{200, -30, 360, 130}, false}};
    for (const Monitor_Layout layout :
         {Monitor_Layout::Across, Monitor_Layout::Each, Monitor_Layout::Primary}) {
        SCOPED_TRACE(static_cast<int>(layout));
        const Saver_Geometry g = saver_geometry(outputs, layout);
        const Raster window = one_window(s, g);
        const std::vector<Raster> pictures = per_output(s, g, outputs);
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const Screen_Rect& o = outputs[i].rect;
            int rings = 0;
            for (std::int32_t y = 0; y < o.height(); ++y)
                for (std::int32_t x = 0; x < o.width(); ++x) {
                    const Colour c = pictures[i].pixel(x, y);
                    ASSERT_EQ(c, window.pixel(o.left - g.window.left + x, o.top - g.window.top + y))
                        << "output " << i << " at " << x << "," << y;
                    rings += c != s.background();
                }
            // Every output shows rings but the ones Primary leaves to the background.
            EXPECT_EQ(rings > 0, layout != Monitor_Layout::Primary || outputs[i].primary) << i;
        }
    }
}

TEST(OutputParts, AFieldIsAPartOfEveryOutputItOverlaps) {
    const std::vector<Monitor> outputs{{{0, 0, 200, 150}, true}, {{200, -30, 360, 130}, false}};
    const Saver_Geometry across = saver_geometry(outputs, Monitor_Layout::Across);
    ASSERT_EQ(across.fields.size(), 1u);
    const auto first = output_parts(across, outputs[0].rect);
    const auto second = output_parts(across, outputs[1].rect);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // The window is (0, -30) to (360, 150): the field covers it all.
    EXPECT_EQ(first[0].origin_x, 0);
    EXPECT_EQ(first[0].origin_y, 30);
    EXPECT_EQ(second[0].origin_x, 200);
    EXPECT_EQ(second[0].origin_y, 0);

    const Saver_Geometry each = saver_geometry(outputs, Monitor_Layout::Each);
    const auto own = output_parts(each, outputs[1].rect);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].field, 1u);
    EXPECT_EQ(own[0].origin_x, 0);
    EXPECT_EQ(own[0].origin_y, 0);
    // The primary's alone: the other output shows no field.
    EXPECT_TRUE(
        output_parts(saver_geometry(outputs, Monitor_Layout::Primary), outputs[1].rect).empty());
}

} // namespace
} // namespace spirelle
