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
    f.x = held_to_32(std::int64_t{area.left} - window.left + (w - fw) / 2);
    f.y = held_to_32(std::int64_t{area.top} - window.top + (h - fh) / 2);
    f.width = static_cast<std::int16_t>(fw);
    f.height = static_cast<std::int16_t>(fh);
    return f;
}

} // namespace

std::int32_t span_between(std::int32_t from, std::int32_t to) {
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

std::vector<std::size_t> field_monitors(std::span<const Monitor> monitors, Monitor_Layout layout) {
    std::vector<std::size_t> on;
    if (layout == Monitor_Layout::Across) return on;
    std::size_t primary = monitors.size();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (!has_area(monitors[i])) continue;
        if (primary == monitors.size() || (monitors[i].primary && !monitors[primary].primary))
            primary = i;
    }
    if (primary == monitors.size()) return on;
    on.push_back(primary);
    if (layout == Monitor_Layout::Primary) return on;
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (i != primary && has_area(monitors[i])) on.push_back(i);
    return on;
}

Saver_Geometry saver_geometry(std::span<const Monitor> monitors, Monitor_Layout layout) {
    Saver_Geometry g;
    bool any = false;
    for (const Monitor& m : monitors) {
        if (!has_area(m)) continue;
        if (!any) {
            g.window = m.rect;
            any = true;
        } else {
            g.window.left = std::min(g.window.left, m.rect.left);
            g.window.top = std::min(g.window.top, m.rect.top);
            g.window.right = std::max(g.window.right, m.rect.right);
            g.window.bottom = std::max(g.window.bottom, m.rect.bottom);
        }
    }
    if (!any) return g;
    if (layout == Monitor_Layout::Across) {
        g.fields.push_back(centred_field(g.window, g.window));
        return g;
    }
    for (const std::size_t i : field_monitors(monitors, layout))
        g.fields.push_back(centred_field(monitors[i].rect, g.window));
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
        parts.push_back({i, held_to_32(output.left - left), held_to_32(output.top - top)});
    }
    return parts;
}

} // namespace spirelle
