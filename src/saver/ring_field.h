#pragma once
#include <cstdint>
#include <vector>

#include "seams/surface.h"
#include "settings/settings.h"
#include "base/colour.h"
#include "base/random.h"

// The ring field: Tube_Count rings born near the centre of the screen that fly
// outward along turning paths, each drawn once per frame as a circle outline,
// coloured from a palette running from Ring_Color(0) to Ring_Color(1).
//
// The saver run (saver_run.h) drives it, a field on each frame target, all
// from the run's one generator; each frame of a field, in this order:
//     draw_frame(field, random, target.surface());   // when the frame is due
//     target.present();
//     <the front end's events>
//     twirl_step(field, settings.Twirl_Auto);         // as the next advance begins
//
// Every frame is the same on every run, compiler and machine: values are
// stored in single precision, the steps named below are worked out in double
// precision, rounding is to nearest with ties to even, and the build has no
// fast-math and no contraction of a*b+c. The one outside dependency is
// cos/sin of double in pass 2: glibc and the Windows C runtime may differ in
// the last bit, so bit-for-bit identical traces are promised between builds
// on the same C library (Linux Debug and Release), not across them.
namespace spirelle {

// The largest side of a field, in pixels: its coordinates are 16-bit.
inline constexpr std::int32_t Max_Field_Side = 32767;

// The most frames a command line may ask a run to draw.
inline constexpr std::int64_t Max_Frames = 100'000'000;

struct Ring_Field {
    // Rings are numbered 1..Tube_Count; element 0 exists and is never used.
    std::vector<float> Ring_Dist;  // distance of the centre from the field's centre, pixels
    std::vector<float> Ring_Angle; // radians; x grows with cos, y (downward) with sin
    std::vector<float> Ring_Speed; // sets the ring's motion, size and colour
    // A flag a ring, true in flight, false to be born in the next pass 1: bytes,
    // since std::vector<bool>'s packed bits cost the frame a few per cent.
    std::vector<std::uint8_t> Ring_Live;
    std::vector<Colour> Ring_Palette; // 0..Wave_Len (one entry when Wave_Len < 1)
    std::int16_t Scr_Width = 0;
    std::int16_t Scr_Height = 0;
    std::int16_t Wave_Len = 0;
    double Twirl_Rate = 0.0; // angle change per frame and unit of speed, radians
    bool Twirl_Up = true;    // the automatic twirl climbs; false while it falls

    std::int16_t tube_count() const { return static_cast<std::int16_t>(Ring_Dist.size() - 1); }
};

// The set-up: twirl, twirl direction, ring arrays (all rings dead), palette.
// Values that only a hand-edited file can give are made safe:
//  - a negative Tube_Count gives no rings (as 0);
//  - the high byte of a range colour is dropped, so components are 0..255;
//  - Wave_Len below 1 gives a palette of one entry, Ring_Color(0).
// Scr_Width and Scr_Height are the field's size in pixels.
Ring_Field set_up_ring_field(const Settings& settings, std::int16_t scr_width,
                             std::int16_t scr_height);

// The palette alone: entry 0 is `from`, entry Wave_Len is `to`, linear in each
// component between (one entry, `from`, when wave_len < 1).
std::vector<Colour> build_palette(std::int32_t from, std::int32_t to, std::int16_t wave_len);

// Pass 1 (births, flight, edge test) and pass 2 (one circle per ring, ring 1
// first, every ring including those pass 1 has just marked dead). The surface
// receives exactly tube_count() circles, in ring order.
void draw_frame(Ring_Field& field, Random& random, Surface& surface);

// The automatic twirl after the frame's event yield; with twirl_auto other
// than 1 the rate never changes.
void twirl_step(Ring_Field& field, std::int16_t twirl_auto);

// The edge limit Scr_Width / 1.4 (double division, single-precision result):
// a ring whose distance exceeds it is born again in the next frame.
float edge_limit(std::int16_t scr_width);

// The palette index of a speed: |Wave_Len - speed| in single precision,
// rounded to nearest, ties to even; held within the palette (an index beyond
// the last entry, which only planted or hand-edited values give, takes the
// last entry).
std::size_t palette_index(const Ring_Field& field, float speed);

} // namespace spirelle
