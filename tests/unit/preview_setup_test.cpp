#include <gtest/gtest.h>

#include <span>

#include "preview/preview_setup.h"

namespace spirelle {
namespace {

// A host's rectangle at so many twips a pixel, and the pane's size it gives.
struct Size_Case {
    Host_Rect host;
    float tpp;
    std::int16_t width_tw, height_tw;
    std::int32_t width_px, height_px;
};

void expect_sizes(std::span<const Size_Case> cases) {
    for (const Size_Case& c : cases) {
        const Preview_Size s = preview_size(c.host, c.tpp, c.tpp);
        EXPECT_EQ(s.width_tw, c.width_tw) << c.host.right;
        EXPECT_EQ(s.height_tw, c.height_tw) << c.host.right;
        EXPECT_EQ(s.width_px, c.width_px) << c.host.right;
        EXPECT_EQ(s.height_px, c.height_px) << c.host.right;
    }
}

TEST(PreviewSize, TwipsFromTheHostRectangleAndBackToPixels) {
    const Size_Case cases[] = {
        {{0, 0, 152, 112}, 15.0f, 2280, 1680, 152, 112},    // the picture's own size
        {{100, 50, 300, 250}, 15.0f, 3000, 3000, 200, 200}, // only the size counts, not the place
        {{0, 0, 152, 112}, 12.0f, 1824, 1344, 152, 112},    // 120 dpi: same pixels
        {{0, 0, 2184, 10}, 15.0f, 32760, 150, 2184, 10},    // the widest host that fits
        {{0, 0, 0, 0}, 15.0f, 0, 0, 0, 0},                  // no host rectangle: no area
        {{10, 10, 5, 5}, 15.0f, -75, -75, 0, 0},            // an inverted rectangle: no area
        // 110 dpi: 13.0909 twips a pixel; 200 px is 2618.18 twips, 2618, back to 200 px.
        {{0, 0, 200, 100}, twips_per_pixel(110), 2618, 1309, 200, 100},
    };
    expect_sizes(cases);
}

// A settings page on a 4K screen at 100 %, or a host of another maker: the
// pane fills it, its twips held to 16 bits.
TEST(PreviewSize, AHostBeyondSixteenBitTwipsGetsAPaneOfItsSize) {
    const Size_Case cases[] = {
        {{0, 0, 3000, 2000}, 15.0f, 32767, 30000, 3000, 2000},
        {{0, 0, 2185, 100}, 15.0f, 32767, 1500, 2185, 100}, // 32775 twips wide
        {{0, 0, 100, 2185}, 15.0f, 1500, 32767, 100, 2185}, // or high
        {{2185, 0, 0, 100}, 15.0f, -32768, 1500, 0, 100},   // inverted: no area
        {{0, 0, 2731, 100}, 12.0f, 32767, 1200, 2731, 100}, // 32772 at 120 dpi
        {{0, 0, 7680, 4320}, 15.0f, 32767, 32767, 7680, 4320},
    };
    expect_sizes(cases);
}

TEST(PreviewSize, RectanglesWiderThanTheirCoordinatesStaySafe) {
    // Corners more than 2^31 apart, either way round: far beyond 16-bit twips.
    constexpr std::int32_t lo = INT32_MIN, hi = INT32_MAX;
    EXPECT_EQ(preview_size({lo, 0, hi, 100}, 15.0f, 15.0f).width_px, hi);
    EXPECT_EQ(preview_size({hi, 0, lo, 100}, 15.0f, 15.0f).width_px, 0);
    EXPECT_EQ(preview_size({0, lo, 100, hi}, 15.0f, 15.0f).height_px, hi);
    // At an absurd resolution a few twips are billions of pixels: held to 32 bits.
    const float tiny = twips_per_pixel(hi);
    const Preview_Size s = preview_size({lo, lo, hi, hi}, tiny, tiny);
    EXPECT_EQ(s.width_tw, 2880);
    EXPECT_EQ(s.width_px, hi);
    EXPECT_EQ(s.height_px, hi);
}

TEST(TwipsPerPixel, FollowsTheScreenResolution) {
    EXPECT_EQ(twips_per_pixel(96), 15.0f);
    EXPECT_EQ(twips_per_pixel(120), 12.0f);
    EXPECT_EQ(twips_per_pixel(144), 10.0f);
    EXPECT_EQ(twips_per_pixel(0), 15.0f); // an unknown resolution is taken as 96 dpi
}

TEST(PreviewFieldSize, IsThePanesSizeHeldToTheLargestField) {
    EXPECT_EQ(preview_field_size(152, 112), (Field_Size{152, 112}));
    EXPECT_EQ(preview_field_size(304, 224), (Field_Size{304, 224}));
    EXPECT_EQ(preview_field_size(INT32_MAX, 40000), (Field_Size{32767, 32767}));
    EXPECT_FALSE(preview_field_size(0, 112)); // no area: no field
    EXPECT_FALSE(preview_field_size(152, 0));
    EXPECT_FALSE(preview_field_size(-5, 112));
}

// A pane within the largest field is the field; a larger one shows the
// largest field in its middle.
TEST(PreviewFieldSize, AFieldSmallerThanItsPaneIsCentred) {
    EXPECT_EQ(preview_field_origin(3000, 2000, Field_Size{3000, 2000}), (Field_Origin{0, 0}));
    EXPECT_EQ(preview_field_origin(152, 112, Field_Size{152, 112}), (Field_Origin{0, 0}));
    const auto field = preview_field_size(40000, 500);
    ASSERT_TRUE(field);
    EXPECT_EQ(*field, (Field_Size{32767, 500}));
    EXPECT_EQ(preview_field_origin(40000, 500, *field), (Field_Origin{3616, 0}));
    EXPECT_EQ(preview_field_origin(INT32_MAX, INT32_MAX, Field_Size{32767, 32767}),
              (Field_Origin{1073725440, 1073725440}));
}

TEST(FollowHost, ThePaneFollowsItsHostsClientSizeAndPausesUnseen) {
    const Preview_Size small{2280, 1680, 152, 112};
    const Preview_Size none{0, 0, 0, 0};
    struct Case {
        const char* what;
        Host_Look look;
        Preview_Size now;
        bool end, resize;
        std::int32_t width, height;
        bool paused;
    } cases[] = {
        {"unchanged", {true, true, {0, 0, 152, 112}}, small, false, false, 152, 112, false},
        {"grown", {true, true, {0, 0, 304, 224}}, small, false, true, 304, 224, false},
        {"hidden", {true, false, {0, 0, 152, 112}}, small, false, false, 152, 112, true},
        {"resized while hidden",
         {true, false, {0, 0, 228, 168}},
         small,
         false,
         true,
         228,
         168,
         true},
        {"shrunk to nothing", {true, true, {0, 0, 0, 0}}, small, false, true, 0, 0, true},
        {"from nothing", {true, true, {0, 0, 228, 168}}, none, false, true, 228, 168, false},
        // Beyond 16-bit twips too.
        {"to 3000 x 2000", {true, true, {0, 0, 3000, 2000}}, small, false, true, 3000, 2000, false},
        {"gone", {false, false, {}}, small, true, false, 152, 112, false},
    };
    for (const auto& c : cases) {
        const Pane_Step s = follow_host(c.look, c.now, 15.0f, 15.0f);
        EXPECT_EQ(s.end, c.end) << c.what;
        EXPECT_EQ(s.resize, c.resize) << c.what;
        EXPECT_EQ(s.size.width_px, c.width) << c.what;
        EXPECT_EQ(s.size.height_px, c.height) << c.what;
        EXPECT_EQ(s.paused, c.paused) << c.what;
    }
    // The twips follow the resolution, as at the start.
    EXPECT_EQ(follow_host({true, true, {0, 0, 304, 224}}, small, 12.0f, 12.0f).size.width_tw, 3648);
}

} // namespace
} // namespace spirelle
