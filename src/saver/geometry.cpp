#include "saver/geometry.h"

#include <algorithm>
#include <cstdint>

#include "saver/ring_field.h"

namespace spirelle {

namespace {
std::int16_t field_extent(std::int32_t pixels) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(pixels, 0, Max_Field_Side));
}
} // namespace

std::int32_t span_between(std::int32_t from, std::int32_t to) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{to} - from, INT32_MIN, INT32_MAX));
}

Saver_Geometry saver_geometry(std::span<const Monitor> monitors) {
    const Monitor* primary = nullptr;
    Screen_Rect box;
    bool any = false;
    for (const Monitor& m : monitors) {
        if (m.rect.width() <= 0 || m.rect.height() <= 0) continue;
        if (!any) {
            box = m.rect;
            any = true;
        } else {
            box.left = std::min(box.left, m.rect.left);
            box.top = std::min(box.top, m.rect.top);
            box.right = std::max(box.right, m.rect.right);
            box.bottom = std::max(box.bottom, m.rect.bottom);
        }
        if (primary == nullptr || (m.primary && !primary->primary)) primary = &m;
    }
    Saver_Geometry g;
    if (primary == nullptr) return g;
    g.window = box;
    g.field_x = span_between(box.left, primary->rect.left);
    g.field_y = span_between(box.top, primary->rect.top);
    g.Scr_Width = field_extent(primary->rect.width());
    g.Scr_Height = field_extent(primary->rect.height());
    return g;
}

} // namespace spirelle
