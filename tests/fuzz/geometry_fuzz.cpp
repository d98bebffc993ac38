// Any list of monitors through the saver's geometry in each monitor layout, and
// any host rectangle and screen resolution through the preview's size and what
// its pane does when the host takes that size. The sanitizers watch the
// arithmetic (rectangles may span more than 2^31 pixels); the checks hold what
// each promises, worked out again here in 64 bits. The monitors, split in
// two, are also a change of monitors while the saver runs.
//
// Input: the preview's host rectangle and two resolutions, then monitors of
// four corners and a primary flag each, until the bytes run out.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "preview/preview_setup.h"
#include "saver/geometry.h"
#include "saver/layout_change.h"

namespace {

using namespace spirelle;

std::string shown(const Screen_Rect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

std::int64_t extent(std::int32_t from, std::int32_t to) { return std::int64_t{to} - from; }

// The field a monitor (or the desktop) of this extent gets, worked out again
// in 64 bits: its sides held to 32767, centred, its place held to 32 bits.
struct Want_Field {
    std::int64_t x, y, width, height;
};
Want_Field centred(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                   std::int64_t window_left, std::int64_t window_top) {
    const std::int64_t w = std::min<std::int64_t>(right - left, 32767);
    const std::int64_t h = std::min<std::int64_t>(bottom - top, 32767);
    const auto held = [](std::int64_t v) {
        return std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX);
    };
    return {held(left - window_left + (right - left - w) / 2),
            held(top - window_top + (bottom - top - h) / 2), w, h};
}

bool same(const Window_Field& got, const Want_Field& want) {
    return got.x == want.x && got.y == want.y && got.width == want.width &&
           got.height == want.height;
}

void check_saver(const std::vector<Monitor>& monitors, Monitor_Layout layout) {
    const Saver_Geometry g = saver_geometry(monitors, layout);
    std::string what = "layout " + std::to_string(static_cast<int>(layout)) + ", monitors";
    for (const Monitor& m : monitors)
        what += " " + shown(m.rect) + (m.primary ? "*" : "");

    // The monitors with an area, their bounding box, and the primary among them.
    const Monitor* primary = nullptr;
    std::vector<const Monitor*> with_area;
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (const Monitor& m : monitors) {
        if (extent(m.rect.left, m.rect.right) <= 0 || extent(m.rect.top, m.rect.bottom) <= 0)
            continue;
        with_area.push_back(&m);
        if (!primary) {
            left = m.rect.left, top = m.rect.top, right = m.rect.right, bottom = m.rect.bottom;
        } else {
            left = std::min<std::int64_t>(left, m.rect.left);
            top = std::min<std::int64_t>(top, m.rect.top);
            right = std::max<std::int64_t>(right, m.rect.right);
            bottom = std::max<std::int64_t>(bottom, m.rect.bottom);
        }
        if (!primary || (m.primary && !primary->primary)) primary = &m;
    }
    if (!primary) {
        fuzz::check(g.window.left == 0 && g.window.top == 0 && g.window.right == 0 &&
                        g.window.bottom == 0 && g.fields.empty(),
                    "no monitor with an area gives an empty window and no field", what);
        return;
    }
    fuzz::check(g.window.left == left && g.window.top == top && g.window.right == right &&
                    g.window.bottom == bottom,
                "the window is the bounding box of the monitors",
                what + " gave " + shown(g.window));
    const std::int64_t int_min = INT32_MIN, int_max = INT32_MAX;
    fuzz::check(g.window.width() == std::clamp(right - left, int_min, int_max) &&
                    g.window.height() == std::clamp(bottom - top, int_min, int_max),
                "the window's size is its extent, held to 32 bits", what);

    // The fields the layout gives, in drawing order.
    std::vector<Want_Field> want;
    const auto of = [&](const Monitor& m) {
        return centred(m.rect.left, m.rect.top, m.rect.right, m.rect.bottom, left, top);
    };
    if (layout == Monitor_Layout::Across) {
        want.push_back(centred(left, top, right, bottom, left, top));
    } else {
        want.push_back(of(*primary));
        if (layout == Monitor_Layout::Each)
            for (const Monitor* m : with_area)
                if (m != primary) want.push_back(of(*m));
    }
    fuzz::check(g.fields.size() == want.size(),
                "a field for each monitor (every one, the primary alone, or one across)", what);
    for (std::size_t i = 0; i < want.size() && i < g.fields.size(); ++i) {
        const Window_Field& f = g.fields[i];
        fuzz::check(same(f, want[i]),
                    "each field centred on its monitor (or the desktop), held to 32767, the "
                    "primary's first, the others in the order listed",
                    what + " field " + std::to_string(i));
        fuzz::check(f.x >= 0 && f.y >= 0 && f.width > 0 && f.height > 0,
                    "a field starts inside the window and has an area", what);
        // Wherever the window's extent fits 32 bits, every field lies inside it.
        if (right - left <= int_max && bottom - top <= int_max)
            fuzz::check(f.x + std::int64_t{f.width} <= right - left &&
                            f.y + std::int64_t{f.height} <= bottom - top,
                        "a field ends inside the window", what);
    }
}

// Every new field is kept from one old field of its size, or new; each old
// field is kept once or dropped; the same monitors keep every field in place.
void check_change(const std::vector<Monitor>& before, const std::vector<Monitor>& after,
                  Monitor_Layout layout) {
    const std::string what = std::to_string(before.size()) + " monitors, then " +
                             std::to_string(after.size()) + ", layout " +
                             std::to_string(static_cast<int>(layout));
    const Saver_Geometry old = saver_geometry(before, layout);
    const Layout_Change c = change_layout(before, after, layout);
    const Saver_Geometry fresh = saver_geometry(after, layout);
    fuzz::check(c.geometry.fields.size() == fresh.fields.size() &&
                    c.kept_from.size() == fresh.fields.size(),
                "the new fields are the geometry's, each with its origin", what);
    std::vector<int> uses(old.fields.size(), 0);
    for (std::size_t i = 0; i < c.kept_from.size(); ++i) {
        if (!c.kept_from[i]) continue;
        const std::size_t j = *c.kept_from[i];
        fuzz::check(j < old.fields.size(), "a kept field was one of the old", what);
        if (j >= old.fields.size()) return;
        ++uses[j];
        fuzz::check(old.fields[j].width == fresh.fields[i].width &&
                        old.fields[j].height == fresh.fields[i].height,
                    "a kept field keeps its size", what);
    }
    std::vector<std::size_t> dropped;
    for (std::size_t j = 0; j < uses.size(); ++j) {
        fuzz::check(uses[j] <= 1, "an old field goes on at most once", what);
        if (uses[j] == 0) dropped.push_back(j);
    }
    fuzz::check(c.dropped == dropped, "the old fields not kept are dropped, in order", what);
    if (&before == &after)
        for (std::size_t i = 0; i < c.kept_from.size(); ++i)
            fuzz::check(c.kept_from[i] == i, "the same monitors keep every field", what);
}

void check_preview(const Host_Rect& host, int dpi_x, int dpi_y) {
    const float tx = twips_per_pixel(dpi_x), ty = twips_per_pixel(dpi_y);
    const std::string what = "host (" + std::to_string(host.left) + ", " +
                             std::to_string(host.top) + ", " + std::to_string(host.right) + ", " +
                             std::to_string(host.bottom) + ") at " + std::to_string(dpi_x) + "x" +
                             std::to_string(dpi_y) + " dpi";
    fuzz::check(tx > 0 && ty > 0 && std::isfinite(tx) && std::isfinite(ty),
                "twips per pixel is a positive number", what);
    const Preview_Size size = preview_size(host, tx, ty);
    // Twips sizes, rounded to nearest (ties to even, which the default rounding
    // mode gives), and whether they fit 16 bits.
    const double w = std::nearbyint(double(tx) * double(extent(host.left, host.right)));
    const double h = std::nearbyint(double(ty) * double(extent(host.top, host.bottom)));
    const bool w_fits = w >= -32768 && w <= 32767, h_fits = h >= -32768 && h <= 32767;
    // A running pane of one pixel whose host takes this client area.
    const Preview_Size one{15, 15, 1, 1};
    const Pane_Step step = follow_host({true, true, host}, one, tx, ty);
    fuzz::check(!step.end, "a live host never ends the pane", what);
    fuzz::check(step.resize == (size.width_px != 1 || size.height_px != 1),
                "a new size exactly when the host's differs", what);
    const Preview_Size now = step.resize ? size : one;
    fuzz::check(step.size.width_px == now.width_px && step.size.height_px == now.height_px,
                "the pane takes the host's size, or keeps its own", what);
    const auto field = preview_field_size(now.width_px, now.height_px);
    fuzz::check(step.paused == !field, "paused exactly when the pane has no area", what);
    if (field) {
        const Field_Origin o = preview_field_origin(now.width_px, now.height_px, *field);
        fuzz::check(field->width >= 1 && field->height >= 1 && o.x >= 0 && o.y >= 0 &&
                        std::int64_t{o.x} + field->width <= now.width_px &&
                        std::int64_t{o.y} + field->height <= now.height_px,
                    "the field lies within the pane", what);
    }
    fuzz::check(size.width_px >= 0 && size.height_px >= 0, "the pixel sizes are never negative",
                what);
    // Beyond 16-bit twips a side is the host's own pixels.
    const auto own = [](std::int64_t pixels) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(pixels, 0, INT32_MAX));
    };
    if (!w_fits)
        fuzz::check(size.width_px == own(extent(host.left, host.right)), "a wide host's pixels",
                    what);
    if (!h_fits)
        fuzz::check(size.height_px == own(extent(host.top, host.bottom)), "a high host's pixels",
                    what);
    if (!w_fits || !h_fits) return;
    fuzz::check(size.width_tw == w && size.height_tw == h, "the twips sizes", what);
    // Back in pixels, the pane is the host's size to within the rounding of
    // twips and of single precision, held to 32 bits.
    const auto near = [](std::int32_t px, double twips, float per_pixel) {
        if (twips <= 0) return px == 0;
        const double want = twips / per_pixel;
        if (want >= 2147483647.0) return px == INT32_MAX;
        return std::fabs(px - want) <= 0.5 + 1e-6 * want;
    };
    fuzz::check(near(size.width_px, w, tx), "the pane's width in pixels", what);
    fuzz::check(near(size.height_px, h, ty), "the pane's height in pixels", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Host_Rect host;
    host.left = in.ConsumeIntegral<std::int32_t>();
    host.top = in.ConsumeIntegral<std::int32_t>();
    host.right = in.ConsumeIntegral<std::int32_t>();
    host.bottom = in.ConsumeIntegral<std::int32_t>();
    const int dpi_x = in.ConsumeIntegral<int>();
    const int dpi_y = in.ConsumeIntegral<int>();
    check_preview(host, dpi_x, dpi_y);

    std::vector<Monitor> monitors;
    while (in.remaining_bytes() > 0 && monitors.size() < 16) {
        Monitor m;
        m.rect.left = in.ConsumeIntegral<std::int32_t>();
        m.rect.top = in.ConsumeIntegral<std::int32_t>();
        m.rect.right = in.ConsumeIntegral<std::int32_t>();
        m.rect.bottom = in.ConsumeIntegral<std::int32_t>();
        m.primary = in.ConsumeBool();
        monitors.push_back(m);
    }
    for (const Monitor_Layout layout :
         {Monitor_Layout::Each, Monitor_Layout::Across, Monitor_Layout::Primary})
        check_saver(monitors, layout);
    const std::vector<Monitor> first(monitors.begin(), monitors.begin() + monitors.size() / 2);
    const std::vector<Monitor> second(monitors.begin() + monitors.size() / 2, monitors.end());
    for (const Monitor_Layout layout :
         {Monitor_Layout::Each, Monitor_Layout::Across, Monitor_Layout::Primary}) {
        check_change(first, second, layout);
        check_change(monitors, monitors, layout);
    }
    return 0;
}
