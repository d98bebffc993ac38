/*
 * Turns a list of monitors into the window's bounding box and the fields centred inside it, and
 * finds which fields an output shows. saver_geometry finds the box and the primary in one pass,
 * then places fields through centred_field as offsets from the box's corner. output_parts adds
 * that corner back to compare fields with an output. Differences are taken in 64 bits and clamped
 * on return to 32, and nothing is kept between calls.
 */
#include "saver/geometry.h"

#include <algorithm>
#include <cstdint>

#include "saver/ring_field.h"

namespace spirelle {

namespace {

bool has_area(const Monitor& m) { return m.rect.width() > 0 && m.rect.height() > 0; }

std::int32_t held_to_32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// A field as large as the area allows, centred on it; the area's place is
// taken relative to the window's top-left, in 64 bits.
Window_Field centred_field(const Screen_Rect& area, const Screen_Rect& window) {
    const std::int64_t w = std::int64_t{area.right} - area.left;
    const std::int64_t h = std::int64_t{area.bottom} - area.top;
    const std::int64_t fw = std::min<std::int64_t>(w, Max_Field_Side);
    const std::int64_t fh = std::min<std::int64_t>(h, Max_Field_Side);
    Window_Field f;
    // The halved remainder is 0 unless the side was capped. A monitor at left 0 in a window
    // starting at -1280 gets x = 1280.
    f.x = held_to_32(std::int64_t{area.left} - window.left + (w - fw) / 2);
    f.y = held_to_32(std::int64_t{area.top} - window.top + (h - fh) / 2);
    f.width = static_cast<std::int16_t>(fw);
    f.height = static_cast<std::int16_t>(fh);
    return f;
}

} // namespace

std::int32_t span_between(std::int32_t from, std::int32_t to) {
    // From -2000000000 to 2000000000 gives 2147483647; a wrapped result would be negative and
    // has_area would reject the monitor.
    return held_to_32(std::int64_t{to} - from);
}

Monitor_Layout monitor_layout(std::int16_t value) {
    switch (value) {
    case 1:
        return Monitor_Layout::Across;
    case 2:
        return Monitor_Layout::Primary;
    default:
        return Monitor_Layout::Each;
    }
}

Saver_Geometry saver_geometry(std::span<const Monitor> monitors, Monitor_Layout layout) {
    const Monitor* primary = nullptr;
    Screen_Rect box;
    for (const Monitor& m : monitors) {
        if (!has_area(m)) continue;
        if (primary == nullptr) {
            box = m.rect;
        } else {
            box.left = std::min(box.left, m.rect.left);
            box.top = std::min(box.top, m.rect.top);
            box.right = std::max(box.right, m.rect.right);
            box.bottom = std::max(box.bottom, m.rect.bottom);
        }
        // A null primary also means the box is still unset, so this must follow the box update.
        // The first flagged monitor stays when several are flagged.
        if (primary == nullptr || (m.primary && !primary->primary)) primary = &m;
    }
    Saver_Geometry g;
    if (primary == nullptr) return g;
    g.window = box;
    if (layout == Monitor_Layout::Across) {
        g.fields.push_back(centred_field(box, box));
        return g;
    }
    g.fields.push_back(centred_field(primary->rect, box));
    if (layout == Monitor_Layout::Primary) return g;
    // Compared by address, so a second monitor with the primary's rectangle still gets its own
    // field.
    for (const Monitor& m : monitors)
        if (&m != primary && has_area(m)) g.fields.push_back(centred_field(m.rect, box));
    return g;
}

std::vector<Output_Part> output_parts(const Saver_Geometry& g, const Screen_Rect& output) {
    std::vector<Output_Part> parts;
    for (std::size_t i = 0; i < g.fields.size(); ++i) {
        const Window_Field& f = g.fields[i];
        // The field's corners on the virtual screen, in 64 bits.
        const std::int64_t left = std::int64_t{g.window.left} + f.x;
        const std::int64_t top = std::int64_t{g.window.top} + f.y;
        if (f.width <= 0 || f.height <= 0 || left >= output.right || top >= output.bottom ||
            left + f.width <= output.left || top + f.height <= output.top)
            continue;
        // A field from 0 on an output starting at 1920 gives origin 1920; the origin is negative
        // when the field starts inside the output.
        parts.push_back({i, held_to_32(output.left - left), held_to_32(output.top - top)});
    }
    return parts;
}

} // namespace spirelle
