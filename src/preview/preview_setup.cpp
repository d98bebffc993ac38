#include "preview/preview_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "saver/ring_field.h"
#include "settings/convert.h"

namespace spirelle {

namespace {

// A rectangle's extent in 64 bits: its corners may lie more than 2^31 apart.
std::int64_t extent(std::int32_t from, std::int32_t to) { return std::int64_t{to} - from; }

// Empty when the twips do not fit 16 bits: at 15 per pixel, 2184 pixels give 32760, but 2185 give
// 32775. The negated test also turns away NaN, which fails both comparisons.
std::optional<std::int16_t> twips16(float per_pixel, std::int64_t pixels) {
    const double tw = round_half_even(static_cast<double>(per_pixel) * static_cast<double>(pixels));
    if (!(tw >= -32768.0 && tw <= 32767.0)) return std::nullopt;
    return static_cast<std::int16_t>(tw);
}

// Twips back to pixels, as the window is sized; a negative size is none, and
// a tiny twips-per-pixel (a huge resolution) is held to 32 bits.
std::int32_t pixels_of(std::int16_t twips, float per_pixel) {
    if (twips <= 0 || !(per_pixel > 0.0f)) return 0;
    const double px = round_half_even(static_cast<float>(twips) / per_pixel);
    return px >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(px);
}

} // namespace

float twips_per_pixel(int dots_per_inch) {
    if (dots_per_inch <= 0) return 15.0f;
    return static_cast<float>(1440.0 / dots_per_inch);
}

Preview_Size preview_size(const Host_Rect& host, float tx, float ty) {
    // One side at a time: beyond 16-bit twips the side takes the host's own
    // pixels (none for an inverted side) and its twips are held to 32767.
    const auto side = [](float per_pixel, std::int64_t pixels, std::int16_t& twips,
                         std::int32_t& px) {
        if (const auto tw = twips16(per_pixel, pixels)) {
            twips = *tw;
            px = pixels_of(*tw, per_pixel);
            return;
        }
        twips = pixels < 0 ? std::int16_t{-32768} : std::int16_t{32767};
        px = static_cast<std::int32_t>(std::clamp<std::int64_t>(pixels, 0, INT32_MAX));
    };
    Preview_Size s;
    side(tx, extent(host.left, host.right), s.width_tw, s.width_px);
    side(ty, extent(host.top, host.bottom), s.height_tw, s.height_px);
    return s;
}

std::optional<Field_Size> preview_field_size(std::int32_t width_px, std::int32_t height_px) {
    if (width_px <= 0 || height_px <= 0) return std::nullopt;
    return Field_Size{static_cast<std::int16_t>(std::min(width_px, Max_Field_Side)),
                      static_cast<std::int16_t>(std::min(height_px, Max_Field_Side))};
}

Field_Origin preview_field_origin(std::int32_t width_px, std::int32_t height_px, Field_Size field) {
    const auto half = [](std::int32_t pane, std::int16_t side) {
        return pane > side ? static_cast<std::int32_t>((std::int64_t{pane} - side) / 2) : 0;
    };
    return {half(width_px, field.width), half(height_px, field.height)};
}

Pane_Step follow_host(const Host_Look& look, const Preview_Size& now, float tx, float ty) {
    Pane_Step step;
    step.size = now;
    if (!look.alive) {
        step.end = true;
        return step;
    }
    const Preview_Size size = preview_size(look.client, tx, ty);
    if (size.width_px != now.width_px || size.height_px != now.height_px) {
        step.resize = true;
        step.size = size;
    }
    step.paused = !look.shown || !preview_field_size(step.size.width_px, step.size.height_px);
    return step;
}

} // namespace spirelle
