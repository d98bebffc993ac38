#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "saver/raster.h"
#include "saver/ring_field.h"

namespace spirelle {
namespace {

// The picture as rows of '#' (the given colour) and '.' (anything else).
std::vector<std::string> art(const Raster& raster, Colour colour) {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < raster.height(); ++y) {
        std::string row;
        for (std::int32_t x = 0; x < raster.width(); ++x)
            row += raster.pixel(x, y) == colour ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(RasterCircleBox, EdgesRoundToNearestWithTiesToEven) {
    const struct {
        float x, y, r;
        Pixel_Box box;
    } cases[] = {
        {10.0f, 20.0f, 3.0f, {7, 17, 13, 23}},
        {10.0f, 10.0f, 2.5f, {8, 8, 12, 12}},   // 7.5 -> 8, 12.5 -> 12
        {10.5f, 10.5f, 1.0f, {10, 10, 12, 12}}, // 9.5 -> 10, 11.5 -> 12
        {5.0f, 5.0f, 0.0f, {5, 5, 5, 5}},
        {5.0f, 5.0f, -2.0f, {3, 3, 7, 7}}, // the size of the radius counts
    };
    for (const auto& c : cases) {
        const Pixel_Box b = circle_box(c.x, c.y, c.r);
        EXPECT_EQ(b.left, c.box.left) << c.x << "," << c.y << "," << c.r;
        EXPECT_EQ(b.top, c.box.top);
        EXPECT_EQ(b.right, c.box.right);
        EXPECT_EQ(b.bottom, c.box.bottom);
    }
    EXPECT_TRUE(circle_box(5.0f, 5.0f, 0.0f).empty());
    EXPECT_TRUE(circle_box(5.0f, 5.0f, std::numeric_limits<float>::quiet_NaN()).empty());
    EXPECT_EQ(circle_box(0.0f, 0.0f, 1e30f).right, 134217728);
}

// The box's pixels as rows of '#' (the given colour) and '.'.
std::vector<std::string> box_art(const Raster& raster, const Pixel_Box& b, Colour colour) {
    std::vector<std::string> rows;
    for (std::int32_t y = b.top; y < b.bottom; ++y) {
        std::string row;
        for (std::int32_t x = b.left; x < b.right; ++x)
            row += raster.pixel(x, y) == colour ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// GDI's own outlines of these boxes (Ellipse, one-pixel pen, null brush), as
// tests/e2e/test_ellipse_oracle.py holds the rasteriser against them.
TEST(RasterOutline, DrawsGdisOutlineOfTheBox) {
    const struct {
        Pixel_Box box;
        std::vector<std::string> want;
    } cases[] = {
        {{2, 2, 3, 3}, {"."}},                    // one pixel: nothing, as GDI draws
        {{2, 2, 3, 5}, {"#", "#", "#"}},          // one column: a line
        {{2, 2, 6, 3}, {"####"}},                 // one row: a line
        {{2, 2, 4, 6}, {"##", "##", "##", "##"}}, // two columns as long as the box
        {{2, 2, 5, 5}, {".#.", "#.#", ".#."}},
        {{1, 1, 6, 4}, {".###.", "#...#", ".###."}},
        {{0, 0, 6, 6}, {"..##..", ".#..#.", "#....#", "#....#", ".#..#.", "..##.."}},
        {{0, 0, 11, 11},
         {"...#####...", "..#.....#..", ".#.......#.", "#.........#", "#.........#", "#.........#",
          "#.........#", "#.........#", ".#.......#.", "..#.....#..", "...#####..."}},
        // Narrow and tall: GDI under Wine leaves out the top and bottom rows; the
        // middle column runs on to them, so the box bounds the outline.
        {{1, 1, 4, 9}, {".#.", ".#.", "#.#", "#.#", "#.#", "#.#", ".#.", ".#."}},
    };
    for (const auto& c : cases) {
        Raster raster(12, 12);
        raster.outline(c.box, 0x00FFFFFF);
        EXPECT_EQ(box_art(raster, c.box, 0x00FFFFFF), c.want)
            << c.box.left << "," << c.box.top << "," << c.box.right << "," << c.box.bottom;
    }
}

TEST(RasterCircle, DrawsTheOutlineOfItsBox) {
    const struct {
        float x, y, r;
        std::vector<std::string> want;
    } cases[] = {
        {3.0f, 3.0f, 0.0f, {"......", "......", "......", "......", "......", "......"}},
        {3.0f, 3.0f, 0.4f, {"......", "......", "......", "......", "......", "......"}},
        {3.5f, 3.5f, 0.5f, {"......", "......", "......", "......", "......", "......"}}, // 1x1
        {3.5f, 3.0f, 0.5f, {"......", "......", "...#..", "...#..", "......", "......"}}, // 1x2
        {3.0f, 3.0f, 1.0f, {"......", "......", "..##..", "..##..", "......", "......"}},
        {3.0f, 3.0f, 3.0f, {"..##..", ".#..#.", "#....#", "#....#", ".#..#.", "..##.."}},
    };
    for (const auto& c : cases) {
        Raster raster(6, 6);
        raster.circle(c.x, c.y, c.r, 0x00FFFFFF);
        EXPECT_EQ(art(raster, 0x00FFFFFF), c.want) << c.x << "," << c.y << "," << c.r;
    }
}

// For a spread of sizes and sub-pixel positions (boxes of more than one pixel): every pixel lies in
// the box, the outline touches all four sides, every row and column of the box has a pixel, and the
// shape is its own mirror image both ways.
TEST(RasterCircle, OutlinesStayInTheirBoxTouchEverySideAndAreSymmetric) {
    for (float r = 0.5f; r < 40.0f; r += 0.37f) {
        for (const float shift : {0.0f, 0.25f, 0.5f, 0.8f}) {
            Raster raster(100, 100);
            const float x = 50.0f + shift, y = 50.0f - shift;
            raster.circle(x, y, r, 0xFFFFFF);
            const Pixel_Box b = circle_box(x, y, r);
            if (b.empty() || (b.right - b.left == 1 && b.bottom - b.top == 1)) continue;
            std::vector<bool> row_hit(100), col_hit(100);
            for (int py = 0; py < 100; ++py) {
                for (int px = 0; px < 100; ++px) {
                    if (raster.pixel(px, py) == 0) continue;
                    ASSERT_TRUE(px >= b.left && px < b.right && py >= b.top && py < b.bottom) << r;
                    row_hit[py] = col_hit[px] = true;
                    const int mx = b.left + b.right - 1 - px, my = b.top + b.bottom - 1 - py;
                    ASSERT_NE(raster.pixel(mx, py), 0u) << "r " << r << " at " << px << "," << py;
                    ASSERT_NE(raster.pixel(px, my), 0u) << "r " << r << " at " << px << "," << py;
                }
            }
            for (int py = b.top; py < b.bottom; ++py)
                ASSERT_TRUE(row_hit[py]) << "r " << r << " row " << py;
            for (int px = b.left; px < b.right; ++px)
                ASSERT_TRUE(col_hit[px]) << "r " << r << " col " << px;
        }
    }
}

// A picture cut out of a larger one: clipping changes nothing on the pixels
// that remain.
TEST(RasterCircle, ClippedCirclesMatchTheUnclippedPicture) {
    const struct {
        float x, y, r;
    } cases[] = {
        {0.0f, 0.0f, 15.0f}, {39.0f, 29.5f, 12.0f}, {-5.0f, 15.0f, 9.0f}, {20.0f, 45.0f, 30.0f}};
    for (const auto& c : cases) {
        Raster whole(140, 130);
        whole.circle(c.x + 50.0f, c.y + 50.0f, c.r, 0x123456);
        Raster part(40, 30);
        part.circle(c.x, c.y, c.r, 0x123456);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x + 50, y + 50))
                    << c.x << "," << c.y << " at " << x << "," << y;
    }
}

TEST(RasterCircle, HugeAndFarCirclesLeaveThePictureAlone) {
    Raster raster(64, 48);
    raster.fill(0x000000);
    raster.circle(32.0f, 24.0f, 800000.0f, 0xFFFFFF); // the outline is far outside
    raster.circle(-500.0f, 24.0f, 10.0f, 0xFFFFFF);
    raster.circle(32.0f, 1e9f, 10.0f, 0xFFFFFF);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(raster.pixel(x, y), 0u);
    // A circle far larger than the picture whose arc crosses it: its box's
    // right column (x = 31), where the curve passes; it bends away from it by
    // under 24^2 / 2e6 of a pixel within the picture.
    raster.circle(-999968.0f, 24.0f, 1000000.0f, 0xFFFFFF);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(raster.pixel(x, y), x == 31 ? 0xFFFFFFu : 0u) << x << "," << y;
    Raster empty(0, -3);
    empty.circle(0.0f, 0.0f, 5.0f, 0xFFFFFF); // nothing to draw on, nothing breaks
    EXPECT_TRUE(empty.rgb().empty());
}

TEST(RasterFill, StoresTheLayoutsPixelValueAndGivesRgbBack) {
    Raster raster(2, 1);
    raster.fill(0xFF332211); // the high byte is no part of the colour
    EXPECT_EQ(raster.rgb(), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x11, 0x22, 0x33}));
    EXPECT_EQ(raster.pixel(1, 0), 0x332211u);
    EXPECT_EQ(static_cast<const std::uint32_t*>(raster.view().pixels)[0], 0x00112233u);
}

TEST(PixelLayout, ColoursGoToPixelValuesAndBack) {
    constexpr Pixel_Layout Bgr32{4, 0x000000FF, 0x0000FF00, 0x00FF0000};
    constexpr Pixel_Layout Rgb555{2, 0x7C00, 0x03E0, 0x001F};
    const struct {
        Pixel_Layout layout;
        Colour colour;
        std::uint32_t pixel;
        Colour back;
    } cases[] = {
        {Layout_Xrgb32, 0x00563412, 0x00123456, 0x00563412},
        {Layout_Xrgb32, 0xFF563412, 0x00123456, 0x00563412}, // the high byte is dropped
        {Bgr32, 0x00563412, 0x00563412, 0x00563412},
        {Layout_Rgb565, 0x00FFFFFF, 0xFFFF, 0x00FFFFFF}, // full scale stays full scale
        {Layout_Rgb565, 0x000000FF, 0xF800, 0x000000FF},
        {Layout_Rgb565, 0x0000FF00, 0x07E0, 0x0000FF00},
        {Layout_Rgb565, 0x00FF0000, 0x001F, 0x00FF0000},
        // Top bits kept: red 0x87 -> 10000, green 0x43 -> 010000, blue 0x21 -> 00100;
        // widened back by repeating them below.
        {Layout_Rgb565, 0x00214387, 0x8204, 0x00214184},
        {Rgb555, 0x00FF00FF, 0x7C1F, 0x00FF00FF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_pixel(c.layout, c.colour), c.pixel) << std::hex << c.colour;
        EXPECT_EQ(from_pixel(c.layout, c.pixel), c.back) << std::hex << c.pixel;
    }
}

// Drawn into memory it does not own, with a stride wider than the row: the
// same picture as in memory of its own, the padding untouched, 16-bit stores
// for a 16-bit layout.
// A picture whose alpha counts (a canvas's RGBA bytes, an ARGB buffer) is
// opaque at every pixel the rasteriser stores, the background's too, and
// shows the colours of the plain 32-bit picture.
TEST(RasterAlpha, PicturesWithAlphaAreOpaqueWithTheSameColours) {
    Settings settings;
    settings.Ring_Color[0] = 0x00FFFF00;
    settings.Ring_Color[1] = 0x000080FF;
    settings.Ring_Color[2] = 0x00402010;
    settings.Wave_Len = 200;
    settings.Tube_Count = 40;
    settings.Twirl_Degree = 5;
    constexpr int W = 96, H = 64;
    const auto draw = [&](Pixel_Layout layout) {
        Raster picture(W, H, layout);
        picture.fill(settings.background());
        Ring_Field field = set_up_ring_field(settings, W, H);
        Random random;
        for (int f = 0; f < 40; ++f) {
            draw_frame(field, random, picture);
            twirl_step(field, settings.Twirl_Auto);
        }
        return picture;
    };
    const Raster plain = draw(Layout_Xrgb32);
    const Raster rgba = draw(Layout_Rgba_Bytes), argb = draw(Layout_Argb32);
    const auto* bytes = static_cast<const std::uint8_t*>(rgba.view().pixels);
    const auto* words = static_cast<const std::uint32_t*>(argb.view().pixels);
    int rings = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Colour c = plain.pixel(x, y);
            rings += c != settings.background();
            const std::uint8_t* p = bytes + (y * W + x) * 4;
            ASSERT_EQ(p[0], c & 0xFF) << x << "," << y;
            ASSERT_EQ(p[1], (c >> 8) & 0xFF) << x << "," << y;
            ASSERT_EQ(p[2], (c >> 16) & 0xFF) << x << "," << y;
            ASSERT_EQ(p[3], 0xFF) << x << "," << y;
            ASSERT_EQ(words[y * W + x],
                      0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF))
                << x << "," << y;
            ASSERT_EQ(rgba.pixel(x, y), c);
        }
    EXPECT_GT(rings, W * H / 20); // the rings are there, not just the background
    EXPECT_EQ(rgba.rgb(), plain.rgb());
    // No alpha bits for a layout without alpha.
    EXPECT_EQ(static_cast<const std::uint32_t*>(plain.view().pixels)[0], 0x00102040u);
}

TEST(RasterView, DrawsIntoForeignMemoryRowByStride) {
    for (const Pixel_Layout layout : {Layout_Xrgb32, Layout_Rgb565}) {
        constexpr int W = 13, H = 9, Stride = 64;
        std::vector<std::uint32_t> memory(Stride * H / 4, 0xA5A5A5A5u);
        Raster view(Pixel_View{memory.data(), W, H, Stride, layout});
        Raster own(W, H, layout);
        for (Raster* r : {&view, &own}) {
            r->fill(0x000000);
            r->circle(6.5f, 4.5f, 6.0f, 0x00FFFFFF);
            r->circle(0.0f, 8.0f, 4.0f, 0x000000FF);
        }
        EXPECT_EQ(view.rgb(), own.rgb());
        EXPECT_EQ(art(view, 0x000000FF), art(own, 0x000000FF));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(memory.data());
        for (int y = 0; y < H; ++y)
            for (int x = W * layout.bytes_per_pixel; x < Stride; ++x)
                ASSERT_EQ(bytes[y * Stride + x], 0xA5) << y << "," << x;
    }
    std::vector<std::uint32_t> small(100);
    for (const Pixel_View bad :
         {Pixel_View{nullptr, 10, 10, 40, Layout_Xrgb32},
          Pixel_View{small.data(), 10, 10, 36, Layout_Xrgb32},    // rows too narrow
          Pixel_View{small.data(), 10, 10, 42, Layout_Xrgb32}}) { // misaligned
        Raster none(bad);
        none.circle(5.0f, 5.0f, 3.0f, 0xFFFFFF); // a picture of size 0: nothing written
        EXPECT_EQ(none.width(), 0);
        EXPECT_TRUE(none.take_changed().empty());
    }
    EXPECT_EQ(small, std::vector<std::uint32_t>(100));
}

// An indexed picture (a colormap's cells) of 1, 2 and 4 bytes a pixel: the same
// pixels as the 32-bit picture, each holding the cell of its colour; a colour
// the table lacks takes the cell whose shown colour is nearest.
TEST(RasterIndexed, DrawsTheCellOfEachColourAtEverySize) {
    // Sorted by colour; the cell of 0x0000C0 shows only the nearest the map had.
    const Indexed_Colour table[] = {{0x000000, 7, 0x000000},
                                    {0x0000C0, 200, 0x0000C8},
                                    {0x00FF00, 3, 0x00FF00},
                                    {0xFFFFFF, 254, 0xFFFFFF}};
    EXPECT_EQ(to_pixel(Pixel_Layout{1, 0, 0, 0, table}, 0x0000C0), 200u);
    EXPECT_EQ(to_pixel(Pixel_Layout{1, 0, 0, 0, table}, 0x0000D0), 200u); // nearest shown
    EXPECT_EQ(to_pixel(Pixel_Layout{1, 0, 0, 0, table}, 0x10F010), 3u);
    EXPECT_EQ(from_pixel(Pixel_Layout{1, 0, 0, 0, table}, 200), 0x0000C8u);
    EXPECT_EQ(from_pixel(Pixel_Layout{1, 0, 0, 0, table}, 9), 0u); // no such cell
    Raster reference(23, 17);
    for (const std::uint8_t bytes : {1, 2, 4}) {
        SCOPED_TRACE(int(bytes));
        constexpr int Stride = 100; // wider than any row, aligned for every size
        std::vector<std::uint32_t> memory(Stride * 17 / 4, 0xA5A5A5A5u);
        const Pixel_Layout layout{bytes, 0, 0, 0, table};
        Raster indexed(Pixel_View{memory.data(), 23, 17, Stride, layout});
        Raster own(23, 17, layout);
        for (Raster* r : {&reference, &indexed, &own}) {
            r->fill(0x000000);
            r->circle(11.0f, 8.0f, 7.0f, 0x0000C0);
            r->circle(0.0f, 16.0f, 6.0f, 0x00FF00); // cut by the edges
            r->circle(12.0f, 8.0f, 3.0f, 0xFFFFFF);
        }
        EXPECT_EQ(indexed.rgb(), own.rgb());
        for (const Colour c : {Colour(0x0000C0), Colour(0x00FF00), Colour(0xFFFFFF)})
            EXPECT_EQ(art(indexed, c == 0x0000C0 ? 0x0000C8 : c), art(reference, c));
        const auto* cells = reinterpret_cast<const std::uint8_t*>(memory.data());
        const int at = 8 * Stride + 4 * bytes; // (4, 8): the left edge of the blue ring
        EXPECT_EQ(cells[at], std::endian::native == std::endian::little || bytes == 1 ? 200 : 0);
        for (int y = 0; y < 17; ++y)
            for (int x = 23 * bytes; x < Stride; ++x)
                ASSERT_EQ(cells[y * Stride + x], 0xA5) << y << "," << x;
    }
}

TEST(RasterChanged, GivesTheBoxOfThePixelsWrittenSinceTheLastCall) {
    Raster raster(40, 30);
    EXPECT_TRUE(raster.take_changed().empty());
    raster.fill(0);
    const Pixel_Box all = raster.take_changed();
    EXPECT_EQ((std::vector<int>{all.left, all.top, all.right, all.bottom}),
              (std::vector<int>{0, 0, 40, 30}));
    EXPECT_TRUE(raster.take_changed().empty());

    const struct {
        std::vector<Pixel_Box> boxes;
        Pixel_Box want;
    } cases[] = {
        {{{5, 6, 9, 8}}, {5, 6, 9, 8}},
        {{{5, 6, 9, 8}, {20, 2, 23, 3}}, {5, 2, 23, 8}},
        {{{-4, 26, 4, 34}}, {0, 26, 4, 30}},   // clipped to the picture
        {{{5, 5, 5, 9}, {50, 0, 60, 10}}, {}}, // an empty box and one off the picture
        // A huge circle around the picture writes no pixel of it.
        {{{-1000, -1000, 1000, 1000}}, {}},
    };
    for (const auto& c : cases) {
        for (const Pixel_Box& b : c.boxes)
            raster.outline(b, 0xFFFFFF);
        const Pixel_Box got = raster.take_changed();
        EXPECT_EQ((std::vector<int>{got.left, got.top, got.right, got.bottom}),
                  (std::vector<int>{c.want.left, c.want.top, c.want.right, c.want.bottom}))
            << c.boxes[0].left << "," << c.boxes[0].top;
    }
}

} // namespace
} // namespace spirelle
