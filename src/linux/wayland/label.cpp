#include "linux/wayland/label.h"

#include <wayland-client.h>

#include "linux/wayland/surface_view.h"
#include "saver/small_text.h"

namespace spirelle::wayland {

namespace {

constexpr std::int32_t Inset = 8; // logical pixels from the parent's edges

} // namespace

Label::Label(const Globals& globals, wl_surface* parent) : globals_(globals) {
    surface_ = wl_compositor_create_surface(globals.compositor);
    subsurface_ = wl_subcompositor_get_subsurface(globals.subcompositor, surface_, parent);
    // Its own frames show at once, not with the parent's next one.
    wl_subsurface_set_desync(subsurface_);
    wl_region* none = wl_compositor_create_region(globals.compositor);
    wl_surface_set_input_region(surface_, none);
    wl_region_destroy(none);
}

Label::~Label() {
    buffers_ = {};
    if (subsurface_) wl_subsurface_destroy(subsurface_);
    if (surface_) wl_surface_destroy(surface_);
}

void Label::show(std::string_view text, int scale, std::int32_t parent_height) {
    const int dot = 2 * scale;
    const Text_Size size = small_text_size(text, dot);
    const std::int32_t y = parent_height - Inset - size.height / scale;
    if (y != y_) {
        // Taken with the parent's next frame.
        wl_subsurface_set_position(subsurface_, Inset, y);
        y_ = y;
    }
    // No text yet and none shown (the first half second): nothing to send.
    if (text == text_ && (scale == scale_ || text.empty())) return;
    if (text.empty()) {
        wl_surface_attach(surface_, nullptr, 0, 0);
        wl_surface_commit(surface_);
        text_.clear();
        return;
    }
    if (size.width != width_ || size.height != height_) {
        std::string error;
        width_ = height_ = 0; // until both are had: a pair short of one is made again
        for (auto& b : buffers_) {
            b = Shm_Buffer::make(globals_.shm, size.width, size.height, error);
            if (!b) return; // no memory for it: no label, and the saver goes on
        }
        width_ = size.width;
        height_ = size.height;
    }
    Shm_Buffer* free = nullptr;
    for (auto& b : buffers_)
        if (!b->busy()) free = b.get();
    if (!free) return; // both still shown: the text is drawn at the next frame
    draw_small_text(free->view(), text, dot, to_pixel(Layout_Xrgb32, 0xFFFFFF),
                    to_pixel(Layout_Xrgb32, 0x000000));
    wl_surface_set_buffer_scale(surface_, scale);
    wl_surface_attach(surface_, free->buffer(), 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, size.width, size.height);
    free->attached();
    wl_surface_commit(surface_);
    text_ = text;
    scale_ = scale;
}

} // namespace spirelle::wayland
