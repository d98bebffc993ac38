/*
 * Sizes the preview pane from its host window and decides how the pane follows that host. Pixel
 * extents are rounded to 16-bit twips and then back to pixels, so the pane's size carries the
 * rounding of both steps. follow_host runs this again for each look at the host and compares the
 * result with the current size.
 */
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

std::optional<Preview_Size> preview_size(const Host_Rect& host, float tx, float ty) {
    // Reversed corners still give a size: -10 pixels become -150 twips, which pixels_of turns into
    // 0.
    const auto w = twips16(tx, extent(host.left, host.right));
    const auto h = twips16(ty, extent(host.top, host.bottom));
    if (!w || !h) return std::nullopt;
    return Preview_Size{*w, *h, pixels_of(*w, tx), pixels_of(*h, ty)};
}

std::optional<Field_Size> preview_field_size(std::int32_t width_px, std::int32_t height_px) {
    if (width_px <= 0 || height_px <= 0) return std::nullopt;
    return Field_Size{static_cast<std::int16_t>(std::min(width_px, Max_Field_Side)),
                      static_cast<std::int16_t>(std::min(height_px, Max_Field_Side))};
}

Pane_Step follow_host(const Host_Look& look, const Preview_Size& now, float tx, float ty) {
    Pane_Step step;
    step.size = now;
    if (!look.alive) {
        step.end = true;
        return step;
    }
    const auto size = preview_size(look.client, tx, ty);
    // When no size can be computed, the pane keeps its present one.
    if (size && (size->width_px != now.width_px || size->height_px != now.height_px)) {
        step.resize = true;
        step.size = *size;
    }
    // Tests step.size after any resize, so a host shrunk to nothing pauses the pane in the same
    // step.
    step.paused = !look.shown || !preview_field_size(step.size.width_px, step.size.height_px);
    return step;
}

} // namespace spirelle
