#include "saver/ring_field.h"

#include <cmath>

#include "base/round.h"

namespace spirelle {

namespace {

// The constants of the field, with their precision.
constexpr float Birth_Spread = 50.0f; // single precision, as the birth distance is
constexpr float Birth_Near = 20.0f;
constexpr double Full_Turn = 6.28318530717958; // this decimal value, a little under 2 pi
constexpr double Flight_Step = 0.04;
constexpr double Edge_Divisor = 1.4;
constexpr double Radius_Factor = 0.001;
constexpr double Twirl_Step = 0.0000001;
constexpr double Twirl_Bound = 0.0001;
constexpr double Twirl_Divisor = 100000.0;

// Rounded to nearest, ties to even (the default rounding mode is never changed).
double round_even(double v) { return round_ties_even(v); }

// The high byte is dropped first so that every component is 0..255 whatever
// the file held.
Colour_Parts split(std::int32_t colour) { return split_colour(drawn_colour(colour)); }

// ((x1 - x0) / Wave_Len) * i + x0 in this order, in double precision.
std::int32_t blend(std::int32_t x0, std::int32_t x1, std::int16_t wave_len, int i) {
    const double v = ((static_cast<double>(x1) - x0) / wave_len) * i + x0;
    return static_cast<std::int32_t>(round_even(v)); // 0..255: both ends are
}

} // namespace

std::vector<Colour> build_palette(std::int32_t from, std::int32_t to, std::int16_t wave_len) {
    const Colour_Parts c0 = split(from);
    if (wave_len < 1) {
        // Nothing to spread the range over: one entry, the first colour.
        return {static_cast<Colour>(c0.red + 256 * c0.green + 65536 * c0.blue)};
    }
    const Colour_Parts c1 = split(to);
    std::vector<Colour> palette(static_cast<std::size_t>(wave_len) + 1, 0);
    for (int i = 0; i <= wave_len; ++i) {
        const std::int32_t red = blend(c0.red, c1.red, wave_len, i);
        const std::int32_t green = blend(c0.green, c1.green, wave_len, i);
        const std::int32_t blue = blend(c0.blue, c1.blue, wave_len, i);
        palette[static_cast<std::size_t>(i)] =
            static_cast<Colour>(red + 256 * green + 65536 * blue);
    }
    return palette;
}

Ring_Field set_up_ring_field(const Settings& settings, std::int16_t scr_width,
                             std::int16_t scr_height) {
    Ring_Field field;
    field.Scr_Width = scr_width;
    field.Scr_Height = scr_height;
    field.Wave_Len = settings.Wave_Len;
    field.Twirl_Rate = settings.Twirl_Auto == 1 ? 0.0 : settings.Twirl_Degree / Twirl_Divisor;
    field.Twirl_Up = true;
    const std::size_t slots =
        static_cast<std::size_t>(settings.Tube_Count < 0 ? 0 : settings.Tube_Count) + 1;
    field.Ring_Dist.assign(slots, 0.0f);
    field.Ring_Angle.assign(slots, 0.0f);
    field.Ring_Speed.assign(slots, 0.0f);
    field.Ring_Live.assign(slots, false);
    field.Ring_Palette =
        build_palette(settings.Ring_Color[0], settings.Ring_Color[1], settings.Wave_Len);
    return field;
}

float edge_limit(std::int16_t scr_width) { return static_cast<float>(scr_width / Edge_Divisor); }

std::size_t palette_index(const Ring_Field& field, float speed) {
    // Single precision, as the speed is: Wave_Len - speed is not widened.
    const float distance = std::fabs(static_cast<float>(field.Wave_Len) - speed);
    const double k = round_even(distance);
    const std::size_t last = field.Ring_Palette.size() - 1;
    if (!(k <= static_cast<double>(last))) return last; // also catches NaN
    return static_cast<std::size_t>(k);
}

void draw_frame(Ring_Field& field, Random& random, Surface& surface) {
    const std::int16_t count = field.tube_count(); // read once for both passes
    const float limit = edge_limit(field.Scr_Width);

    // Pass 1: births, flight, the edge test. The counters are int: a 16-bit
    // counter would overflow stepping past ring 32767 and end the frame.
    for (int n = 1; n <= count; ++n) {
        const auto i = static_cast<std::size_t>(n);
        if (!field.Ring_Live[i]) {
            field.Ring_Live[i] = true;
            const float u1 = random.next();
            const float u2 = random.next();
            const float u3 = random.next();
            field.Ring_Dist[i] = u1 * Birth_Spread + Birth_Near;
            field.Ring_Angle[i] = static_cast<float>(u2 * Full_Turn);
            // u3 has 24 significant bits and Wave_Len at most 15, so the
            // product rounds the same in single and double precision.
            field.Ring_Speed[i] = static_cast<float>(static_cast<double>(u3) * field.Wave_Len);
        } else {
            const double speed = field.Ring_Speed[i];
            field.Ring_Dist[i] = static_cast<float>(field.Ring_Dist[i] + speed * Flight_Step);
            field.Ring_Angle[i] =
                static_cast<float>(field.Ring_Angle[i] - speed * field.Twirl_Rate);
        }
        if (field.Ring_Dist[i] > limit)
            field.Ring_Live[i] = false; // equal to the limit stays alive
    }

    // Pass 2: every ring, in number order, those just marked dead included.
    const double half_width =
        field.Scr_Width / 2.0; // a true half: odd sizes centre on a half pixel
    const double half_height = field.Scr_Height / 2.0;
    for (int n = 1; n <= count; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const double dist = field.Ring_Dist[i];
        const double angle = field.Ring_Angle[i];
        const double x = std::floor(dist * std::cos(angle)) + half_width;
        const double y = std::floor(dist * std::sin(angle)) + half_height;
        const double r = dist * Radius_Factor * field.Ring_Speed[i];
        const Colour colour = field.Ring_Palette[palette_index(field, field.Ring_Speed[i])];
        surface.circle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(r), colour);
    }
}

void twirl_step(Ring_Field& field, std::int16_t twirl_auto) {
    if (twirl_auto != 1) return;
    if (field.Twirl_Up) {
        field.Twirl_Rate = field.Twirl_Rate + Twirl_Step;
        if (field.Twirl_Rate > Twirl_Bound) field.Twirl_Up = false;
    } else {
        field.Twirl_Rate = field.Twirl_Rate - Twirl_Step;
        if (field.Twirl_Rate < -Twirl_Bound) field.Twirl_Up = true;
    }
}

} // namespace spirelle
