#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fakes/recording_surface.h"
#include "saver/ring_field.h"
#include "base/random.h"
#include "base/round.h"

namespace spirelle {
namespace {

using fakes::Recorded_Circle;
using fakes::Recording_Surface;

Settings field_settings(std::int16_t tubes, std::int16_t wave_len = 255,
                        std::int16_t twirl_auto = 1, double twirl_degree = 0.0) {
    Settings s;
    s.Ring_Color[0] = 0xFFFFFF;
    s.Ring_Color[1] = 0x000000;
    s.Wave_Len = wave_len;
    s.Tube_Count = tubes;
    s.Twirl_Auto = twirl_auto;
    s.Twirl_Degree = twirl_degree;
    return s;
}

// Draws one frame and the twirl after it, as the saver loop does.
std::vector<Recorded_Circle> frame(Ring_Field& field, Random& random, std::int16_t twirl_auto = 1) {
    Recording_Surface surface;
    draw_frame(field, random, surface);
    twirl_step(field, twirl_auto);
    return surface.circles;
}

TEST(RandomGenerator, EveryProcessStartsWithTheSameThreeDraws) {
    Random random;
    EXPECT_EQ(random.next(), 0.7055475115776062f);
    EXPECT_EQ(random.next(), 0.5334240198135376f);
    EXPECT_EQ(random.next(), 0.5795186161994934f);
}

TEST(RingFieldSetUp, StartsWithEveryRingDeadAndTheTwirlFromTheSettings) {
    const Ring_Field manual = set_up_ring_field(field_settings(3, 255, 0, -7.0), 800, 600);
    EXPECT_EQ(manual.tube_count(), 3);
    EXPECT_EQ(manual.Ring_Dist.size(), 4u); // element 0 exists, unused
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(manual.Ring_Live[i], 0);
        EXPECT_EQ(manual.Ring_Dist[i], 0.0f);
        EXPECT_EQ(manual.Ring_Speed[i], 0.0f);
    }
    EXPECT_EQ(manual.Twirl_Rate, -7.0 / 100000);
    EXPECT_EQ(manual.Twirl_Up, true);
    EXPECT_EQ(set_up_ring_field(field_settings(3, 255, 1, -7.0), 800, 600).Twirl_Rate, 0.0);
}

// Worked by hand from the generator's first six draws, with single-precision
// births (u1 * 50 + 20 as float operations), double-precision flight and
// pass-2 arithmetic, on a 1920 x 1080 field with Wave_Len 255, white to black.
TEST(RingFieldFrames, FirstTwoFramesMatchHandWorkedValues) {
    Ring_Field field = set_up_ring_field(field_settings(2), 1920, 1080);
    Random random;

    const auto first = frame(field, random);
    EXPECT_EQ(field.Ring_Dist[1], 55.277374267578125f);
    EXPECT_EQ(field.Ring_Angle[1], 3.351602077484131f);
    EXPECT_EQ(field.Ring_Speed[1], 147.77725219726562f);
    EXPECT_EQ(field.Ring_Dist[2], 34.47812271118164f);
    EXPECT_EQ(field.Ring_Angle[2], 1.8971953392028809f);
    EXPECT_EQ(field.Ring_Speed[2], 197.55873107910156f);
    // Palette index |255 - speed| rounded: 107 and 57; entry i is 255 - i grey.
    const std::vector<Recorded_Circle> want_first{
        {905.0f, 528.0f, 8.16873836517334f, 148u * 0x010101u},
        {948.0f, 572.0f, 6.8114542961120605f, 198u * 0x010101u}};
    EXPECT_EQ(first, want_first);

    // Frame 2: moved by 0.04 x speed and turned by speed x 1e-7 (the
    // automatic twirl's first step).
    const auto second = frame(field, random);
    EXPECT_EQ(field.Ring_Dist[1], 61.1884651184082f);
    EXPECT_EQ(field.Ring_Angle[1], 3.3515872955322266f);
    EXPECT_EQ(field.Ring_Dist[2], 42.380470275878906f);
    EXPECT_EQ(field.Ring_Angle[2], 1.8971755504608154f);
    const std::vector<Recorded_Circle> want_second{
        {900.0f, 527.0f, 9.04226303100586f, 148u * 0x010101u},
        {946.0f, 580.0f, 8.372632026672363f, 198u * 0x010101u}};
    EXPECT_EQ(second, want_second);
}

TEST(RingFieldFrames, FirstFrameBearsEveryRingWithinTwentyToSeventyAndMovesNone) {
    Ring_Field field = set_up_ring_field(field_settings(500, 500), 1024, 768);
    Random random, replay;
    const auto circles = frame(field, random);
    ASSERT_EQ(circles.size(), 500u);
    for (std::size_t i = 1; i <= 500; ++i) {
        EXPECT_EQ(field.Ring_Live[i], 1);
        EXPECT_GE(field.Ring_Dist[i], 20.0f);
        EXPECT_LT(field.Ring_Dist[i], 70.0f);
        EXPECT_GE(field.Ring_Speed[i], 0.0f);
        EXPECT_LT(field.Ring_Speed[i], 500.0f);
        // Not moved: exactly the birth distance of this ring's three draws.
        const float u1 = replay.next();
        replay.next();
        replay.next();
        EXPECT_EQ(field.Ring_Dist[i], u1 * 50.0f + 20.0f) << "ring " << i;
    }
}

TEST(RingFieldFrames, OddSizesPutTheCentreOnAHalfPixel) {
    Ring_Field field = set_up_ring_field(field_settings(1), 1001, 777);
    field.Ring_Live[1] = 1;
    field.Ring_Dist[1] = 0.0f;
    field.Ring_Speed[1] = 0.0f;
    Random random;
    const auto circles = frame(field, random);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].x, 500.5f);
    EXPECT_EQ(circles[0].y, 388.5f);
}

// A ring planted with speed 0 keeps its distance, so the edge test sees the
// planted value itself. Limit for width 1400: 1400 / 1.4 = 1000 (single).
TEST(RingFieldEdge, DistanceEqualToTheLimitLivesAndOneAboveDies) {
    ASSERT_EQ(edge_limit(1400), 1000.0f);
    ASSERT_EQ(edge_limit(1920), 1371.4285888671875f);
    const struct {
        float dist;
        float speed;
        std::int16_t live_after;
    } cases[] = {
        {1000.0f, 0.0f, 1},
        {std::nextafter(1000.0f, 2000.0f), 0.0f, 0},
        {999.0f, 25.0f, 1}, // 999 + 25 x 0.04 lands on the limit exactly
        {999.5f, 25.0f, 0}, // and 0.5 beyond it
        {std::nextafter(1000.0f, 0.0f), 0.0f, 1},
    };
    for (const auto& c : cases) {
        Ring_Field field = set_up_ring_field(field_settings(1), 1400, 1000);
        field.Ring_Live[1] = 1;
        field.Ring_Dist[1] = c.dist;
        field.Ring_Speed[1] = c.speed;
        Random random;
        frame(field, random);
        EXPECT_EQ(field.Ring_Live[1], c.live_after)
            << "distance " << c.dist << " speed " << c.speed;
    }
}

TEST(RingFieldEdge, DyingRingIsDrawnAtItsLastPlaceThenRebornUnmoved) {
    Ring_Field field = set_up_ring_field(field_settings(1), 1400, 1000);
    field.Ring_Live[1] = 1;
    field.Ring_Dist[1] = 999.5f;
    field.Ring_Angle[1] = 0.0f;
    field.Ring_Speed[1] = 25.0f;
    Random random;
    const auto death = frame(field, random);
    ASSERT_EQ(death.size(), 1u);
    EXPECT_EQ(field.Ring_Live[1], 0);
    // Drawn beyond the limit: 1000.5 to the right of the centre (700, 500);
    // radius 1000.5 x 0.001 x 25; colour index |255 - 25| = 230.
    EXPECT_EQ(death[0], (Recorded_Circle{1700.0f, 500.0f, static_cast<float>(1000.5 * 0.001 * 25.0),
                                         25u * 0x010101u}));

    // Reborn in the next frame from the generator's first three draws, and
    // drawn where it was born.
    const auto rebirth = frame(field, random);
    EXPECT_EQ(field.Ring_Live[1], 1);
    EXPECT_EQ(field.Ring_Dist[1], 55.277374267578125f);
    EXPECT_EQ(field.Ring_Angle[1], 3.351602077484131f);
    const double d = field.Ring_Dist[1], a = field.Ring_Angle[1];
    EXPECT_EQ(rebirth[0].x, static_cast<float>(std::floor(d * std::cos(a)) + 700.0));
    EXPECT_EQ(rebirth[0].y, static_cast<float>(std::floor(d * std::sin(a)) + 500.0));
}

TEST(RingFieldFrames, SpeedZeroRingStaysPutWithRadiusZeroAndIsNeverReborn) {
    Ring_Field field = set_up_ring_field(field_settings(1), 800, 600);
    field.Ring_Live[1] = 1;
    field.Ring_Dist[1] = 30.0f;
    field.Ring_Angle[1] = 1.0f;
    field.Ring_Speed[1] = 0.0f;
    Random random;
    const auto first = frame(field, random);
    for (int f = 0; f < 3000; ++f) { // through a turn of the automatic twirl
        const auto again = frame(field, random);
        ASSERT_EQ(again, first) << "frame " << f + 2;
    }
    EXPECT_EQ(first[0].r, 0.0f);
    EXPECT_EQ(field.Ring_Dist[1], 30.0f);
    EXPECT_EQ(field.Ring_Angle[1], 1.0f);
    Random fresh; // nothing was drawn from the generator
    EXPECT_EQ(random.next(), fresh.next());
}

TEST(RingFieldFrames, NoTubesDrawNothingDrawNoRandomAndStillSwayTheTwirl) {
    for (const std::int16_t tubes : {std::int16_t(0), std::int16_t(-5)}) {
        Ring_Field field = set_up_ring_field(field_settings(tubes), 800, 600);
        EXPECT_EQ(field.tube_count(), 0);
        Random random;
        for (int f = 0; f < 10; ++f)
            EXPECT_TRUE(frame(field, random).empty());
        EXPECT_NEAR(field.Twirl_Rate, 10 * 0.0000001, 1e-15);
        Random fresh;
        EXPECT_EQ(random.next(), fresh.next());
    }
}

TEST(RingFieldFrames, HigherRingsAreDrawnAfterLowerOnesEveryFrame) {
    Ring_Field field = set_up_ring_field(field_settings(3), 800, 600);
    for (std::size_t i = 1; i <= 3; ++i) {
        field.Ring_Live[i] = 1;
        field.Ring_Dist[i] = 10.0f * static_cast<float>(i);
        field.Ring_Speed[i] = 0.0f;
    }
    Random random;
    const auto circles = frame(field, random);
    ASSERT_EQ(circles.size(), 3u);
    EXPECT_EQ(circles[0].x, 410.0f);
    EXPECT_EQ(circles[1].x, 420.0f);
    EXPECT_EQ(circles[2].x, 430.0f);
}

TEST(RingFieldFrames, SameSettingsAndSizeGiveTheSameFrames) {
    const auto run = [] {
        Ring_Field field = set_up_ring_field(field_settings(300, 255, 1), 1280, 720);
        Random random;
        std::vector<Recorded_Circle> all;
        for (int f = 0; f < 200; ++f) {
            const auto circles = frame(field, random);
            all.insert(all.end(), circles.begin(), circles.end());
        }
        return all;
    };
    EXPECT_EQ(run(), run());
}

// The frames after which Twirl_Up turns: climbing for 1000 frames, then
// falling and climbing for 2000 each.
TEST(RingFieldTwirl, AutomaticTwirlTurnsAfterAThousandFramesThenEveryTwoThousand) {
    Ring_Field field = set_up_ring_field(field_settings(0), 800, 600);
    std::vector<int> turns;
    double highest = 0.0, lowest = 0.0;
    for (int f = 1; f <= 7000; ++f) {
        const bool before = field.Twirl_Up;
        twirl_step(field, 1);
        if (field.Twirl_Up != before) turns.push_back(f);
        highest = std::max(highest, field.Twirl_Rate);
        lowest = std::min(lowest, field.Twirl_Rate);
    }
    EXPECT_EQ(turns, (std::vector<int>{1000, 3000, 5000, 7000}));
    EXPECT_GT(highest, 0.0001);
    EXPECT_LT(highest, 0.0001 + 0.0000001);
    EXPECT_LT(lowest, -0.0001);
    EXPECT_GT(lowest, -0.0001 - 0.0000001);
}

TEST(RingFieldTwirl, ManualTwirlNeverChanges) {
    for (const std::int16_t twirl_auto : {std::int16_t(0), std::int16_t(-1), std::int16_t(2)}) {
        Ring_Field field = set_up_ring_field(field_settings(0, 255, twirl_auto, 3.5), 800, 600);
        for (int f = 0; f < 5000; ++f)
            twirl_step(field, twirl_auto);
        EXPECT_EQ(field.Twirl_Rate, 3.5 / 100000) << twirl_auto;
        EXPECT_EQ(field.Twirl_Up, true);
    }
}

TEST(RoundTiesEven, GivesWhatNearbyintGivesInTheDefaultMode) {
    const double max = std::numeric_limits<double>::max();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double v : {0.0,
                           -0.0,
                           0.4,
                           -0.4,
                           0.5,
                           -0.5,
                           1.5,
                           -1.5,
                           2.5,
                           -2.5,
                           3.49999999,
                           1e-300,
                           123456.5,
                           -123456.5,
                           4503599627370495.5,
                           4503599627370496.0,
                           9007199254740993.0,
                           -4503599627370497.0,
                           max,
                           -max,
                           inf,
                           -inf}) {
        const double r = round_ties_even(v);
        EXPECT_EQ(r, std::nearbyint(v)) << v;
        EXPECT_EQ(std::signbit(r), std::signbit(std::nearbyint(v))) << v;
    }
    EXPECT_TRUE(std::isnan(round_ties_even(std::numeric_limits<double>::quiet_NaN())));
    // Every quarter over a stretch on both sides of zero.
    for (int q = -4000; q <= 4000; ++q)
        ASSERT_EQ(round_ties_even(q / 4.0), std::nearbyint(q / 4.0)) << q;
}

TEST(RingPalette, WhiteToBlackStepsAllThreeComponentsTogether) {
    const auto palette = build_palette(0xFFFFFF, 0x000000, 255);
    ASSERT_EQ(palette.size(), 256u);
    for (std::size_t i = 0; i <= 255; ++i)
        EXPECT_EQ(palette[i], (255u - i) * 0x010101u) << i;
}

TEST(RingPalette, ComponentsBlendSeparatelyWithTiesToEven) {
    // Over 2 entries: red 0 -> 5 gives 2.5, rounded to 2; green 0 -> 7 gives
    // 3.5, rounded to 4; blue 200 -> 10 gives 105 exactly.
    const auto palette = build_palette(0xC80000, 0x0A0705, 2);
    ASSERT_EQ(palette.size(), 3u);
    EXPECT_EQ(palette[0], 0xC80000u);
    EXPECT_EQ(palette[1], 0x690402u);
    EXPECT_EQ(palette[2], 0x0A0705u);
}

TEST(RingPalette, HandEditedValuesStaySafe) {
    // The high byte of a range colour is dropped; components stay 0..255.
    EXPECT_EQ(build_palette(static_cast<std::int32_t>(0xFF123456u), 0x7F000000, 1),
              (std::vector<Colour>{0x123456u, 0x000000u}));
    // Wave_Len below 1: one entry, the first colour.
    EXPECT_EQ(build_palette(0x00AABBCC, 0xFFFFFF, 0), (std::vector<Colour>{0xAABBCCu}));
    EXPECT_EQ(build_palette(0x00AABBCC, 0xFFFFFF, -40), (std::vector<Colour>{0xAABBCCu}));
    EXPECT_EQ(build_palette(0, 0xFFFFFF, 32767).size(), 32768u);
}

TEST(RingPalette, IndexRoundsTiesToEvenAndIsHeldWithinThePalette) {
    Ring_Field field = set_up_ring_field(field_settings(0, 10), 800, 600);
    const struct {
        float speed;
        std::size_t index;
    } cases[] = {
        {7.5f, 2},
        {6.5f, 4},
        {9.5f, 0},
        {8.5f, 2},
        {0.0f, 10},
        {9.99f, 0},
        {-0.4f, 10}, // below zero: would be 10.4, rounds to 10
        {-3.0f, 10}, // would be 13: the last entry
        {40.0f, 10}, // would be 30
        {std::numeric_limits<float>::infinity(), 10},
        {std::numeric_limits<float>::quiet_NaN(), 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(palette_index(field, c.speed), c.index) << c.speed;

    // The difference is single precision, like the speed: 500 - 2.5000002
    // is 497.4999998 exactly but 497.5 as a float, which rounds to even.
    Ring_Field wide = set_up_ring_field(field_settings(0, 500), 800, 600);
    EXPECT_EQ(palette_index(wide, std::nextafter(2.5f, 3.0f)), 498u);
    EXPECT_EQ(palette_index(wide, 2.5f), 498u);
    EXPECT_EQ(palette_index(wide, 3.5f), 496u);
}

// Wave_Len 0 or below and a speed outside the palette, which only a hand-
// edited file or a planted ring give, draw with the palette's entries and
// never read past it.
TEST(RingFieldFrames, OutOfRangeWaveLengthsDrawSafely) {
    for (const std::int16_t wave_len : {std::int16_t(0), std::int16_t(-100)}) {
        Ring_Field field = set_up_ring_field(field_settings(50, wave_len), 640, 480);
        Random random;
        for (int f = 0; f < 50; ++f) {
            for (const auto& c : frame(field, random)) {
                ASSERT_EQ(c.colour, 0xFFFFFFu);
                ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.r));
            }
        }
    }
}

} // namespace
} // namespace spirelle
