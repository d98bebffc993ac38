#include "linux/wayland/surface_view.h"

#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "linux/wayland/fractional_size.h"
#include "saver/ring_field.h"
#include "viewporter-client-protocol.h"
#include "linux/wayland/label.h"
#include "linux/wayland/layer_shell.h"
#include "xdg-shell-client-protocol.h"

namespace spirelle::wayland {

namespace {

// Damage in tiles of 64 x 64 pixels: a frame's circles touch a few dozen of
// them at 1920 x 1080 (smaller tiles give hundreds of rectangles, and each
// is a request to send and one more for the compositor to paint).
constexpr int Tile_Shift = 6;

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

View& of(void* data) { return *static_cast<View*>(data); }

const zwlr_layer_surface_v1_listener Layer_Listener = {
    [](void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
        of(data).configured(serial, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    },
    [](void* data, zwlr_layer_surface_v1*) { of(data).closed(); },
};

const xdg_surface_listener Xdg_Surface_Listener = {
    [](void* data, xdg_surface*, std::uint32_t serial) { of(data).xdg_configured(serial); },
};

const xdg_toplevel_listener Toplevel_Listener = {
    [](void* data, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array* states) {
        bool fullscreen = false;
        const auto* s = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof *s; ++i)
            fullscreen = fullscreen || s[i] == XDG_TOPLEVEL_STATE_FULLSCREEN;
        of(data).toplevel_configured(w, h, fullscreen);
    },
    [](void* data, xdg_toplevel*) { of(data).closed(); },
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

const wl_callback_listener Frame_Listener = {
    [](void* data, wl_callback*, std::uint32_t) { of(data).frame_done(); },
};

const wp_fractional_scale_v1_listener Fraction_Listener = {
    [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
        of(data).fractional_scale(scale);
    },
};

const wl_surface_listener Surface_Listener = {
    [](void* data, wl_surface*, wl_output* output) { of(data).entered(output, true); },
    [](void* data, wl_surface*, wl_output* output) { of(data).entered(output, false); },
};

} // namespace

View::View(const Globals& globals, View_Owner& owner, Role role, wl_output* output, int scale,
           Size window_size, Colour background, const std::string& title)
    : globals_(globals), owner_(owner), role_(role), output_(output), background_(background),
      scale_(std::max(scale, 1)), window_size_(window_size) {
    surface_ = wl_compositor_create_surface(globals.compositor);
    wl_surface_add_listener(surface_, &Surface_Listener, this);
    if (globals.viewporter) viewport_ = wp_viewporter_get_viewport(globals.viewporter, surface_);
    if (role == Role::Window) {
        xdg_ = xdg_wm_base_get_xdg_surface(globals.wm_base, surface_);
        xdg_surface_add_listener(xdg_, &Xdg_Surface_Listener, this);
        toplevel_ = xdg_surface_get_toplevel(xdg_);
        xdg_toplevel_add_listener(toplevel_, &Toplevel_Listener, this);
        xdg_toplevel_set_title(toplevel_, title.c_str());
        xdg_toplevel_set_app_id(toplevel_, "spirelle");
    } else {
        const bool saver = role == Role::Overlay;
        layer_ = zwlr_layer_shell_v1_get_layer_surface(globals.layer_shell, surface_, output,
                                                       saver ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY
                                                             : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
                                                       saver ? "spirelle" : "spirelle-background");
        zwlr_layer_surface_v1_add_listener(layer_, &Layer_Listener, this);
        zwlr_layer_surface_v1_set_anchor(
            layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                        ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(layer_, 0, 0);
        // Over panels and bars, not beside them.
        zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
        // The saver takes every key; the background none, nor the pointer.
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, saver ? 1 : 0);
        if (!saver) {
            wl_region* none = wl_compositor_create_region(globals.compositor);
            wl_surface_set_input_region(surface_, none);
            wl_region_destroy(none);
        }
    }
    wl_surface_commit(surface_);
}

View::~View() {
    label_.reset();
    if (fraction_) wp_fractional_scale_v1_destroy(fraction_);
    if (frame_callback_) wl_callback_destroy(frame_callback_);
    if (toplevel_) xdg_toplevel_destroy(toplevel_);
    if (xdg_) xdg_surface_destroy(xdg_);
    if (layer_) zwlr_layer_surface_v1_destroy(layer_);
    if (viewport_) wp_viewport_destroy(viewport_);
    for (Slot& s : slots_)
        s.raster.reset();
    if (surface_) wl_surface_destroy(surface_);
}

bool View::ready() const {
    if (!sized() || short_of_memory_) return false;
    if (held_) return true;
    if (frame_callback_) {
        // Shown nowhere while other surfaces of the run are: it draws on unshown.
        const std::int64_t now = now_ns();
        if (now - asked_ns_ < Unshown_After_Ns || !owner_.others_shown(*this)) return false;
    }
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const Slot& s) { return s.buffer && !s.buffer->busy(); });
}

void View::configured(std::uint32_t serial, std::int32_t width, std::int32_t height) {
    zwlr_layer_surface_v1_ack_configure(layer_, serial);
    if (width == logical_width_ && height == logical_height_ && sized()) return;
    resize(width, height);
}

void View::toplevel_configured(std::int32_t width, std::int32_t height, bool fullscreen) {
    pending_width_ = width;
    pending_height_ = height;
    fullscreen_ = fullscreen;
}

void View::xdg_configured(std::uint32_t serial) {
    xdg_surface_ack_configure(xdg_, serial);
    // A size of 0 leaves it to the program: the size asked for, or the one it has.
    std::int32_t w = pending_width_, h = pending_height_;
    if (w <= 0 || h <= 0) {
        w = logical_width_ > 0 ? logical_width_ : window_size_.width;
        h = logical_height_ > 0 ? logical_height_ : window_size_.height;
    }
    if (w == logical_width_ && h == logical_height_ && sized()) return;
    resize(w, h);
}

void View::closed() { owner_.view_closed(*this); }

void View::frame_done() {
    wl_callback_destroy(frame_callback_);
    frame_callback_ = nullptr;
    shown_ns_ = now_ns();
    if (held_) commit(true); // shown again: what was drawn meanwhile
}

// A window takes the largest scale of the outputs it is on.
void View::entered(wl_output* output, bool enter) {
    if (role_ != Role::Window) return;
    std::erase(entered_, output);
    if (enter) entered_.push_back(output);
    int scale = 1;
    for (wl_output* o : entered_)
        scale = std::max(scale, owner_.output_scale(o));
    set_scale(scale);
}

void View::set_scale(int scale) {
    scale = std::max(scale, 1);
    if (scale == scale_) return;
    scale_ = scale;
    if (logical_width_ > 0 && scale_120_ == 0) resize(logical_width_, logical_height_);
}

void View::follow_fractional_scale() {
    if (fraction_ || !globals_.fractional_scale || !viewport_) return;
    fraction_ =
        wp_fractional_scale_manager_v1_get_fractional_scale(globals_.fractional_scale, surface_);
    wp_fractional_scale_v1_add_listener(fraction_, &Fraction_Listener, this);
}

void View::fractional_scale(std::uint32_t scale_120) {
    if (scale_120 == scale_120_) return;
    scale_120_ = scale_120;
    if (logical_width_ > 0) resize(logical_width_, logical_height_);
}

void View::set_origin(std::int32_t x, std::int32_t y) {
    origin_x_ = x;
    origin_y_ = y;
    for (Slot& s : slots_)
        if (s.raster) {
            s.raster->set_origin(x, y);
            s.replay->set_origin(x, y);
        }
}

void View::start_afresh() {
    if (!sized() || short_of_memory_) return;
    kept_.clear();
    frame_ends_.clear();
    for (Slot& s : slots_)
        s.frames = Whole;
    if (current_ < 0) {
        afresh_ = true;
        return;
    }
    // Frames held in the buffer under way: it starts over.
    slots_[current_].raster->fill(background_);
    slots_[current_].frames = frames_;
}

void View::show_label(std::string_view text) {
    if (!globals_.subcompositor || !sized()) return;
    if (!label_) label_ = std::make_unique<Label>(globals_, surface_);
    label_->show(text, scale_120_ > 0 ? int((scale_120_ + 119) / 120) : scale_, logical_height_);
}

void View::toggle_fullscreen() {
    if (!toplevel_) return;
    if (fullscreen_)
        xdg_toplevel_unset_fullscreen(toplevel_);
    else
        xdg_toplevel_set_fullscreen(toplevel_, nullptr);
}

void View::resize(std::int32_t logical_width, std::int32_t logical_height) {
    logical_width_ = std::max(logical_width, 1);
    logical_height_ = std::max(logical_height, 1);
    // In 64 bits: a compositor's size may be anything up to 2^31 - 1. A buffer
    // of a whole scale is a multiple of it, also where the field's side stops it.
    const auto side = [this](std::int32_t logical) {
        if (scale_120_ > 0)
            return static_cast<std::int32_t>(
                std::min<std::int64_t>(fractional_side(logical, scale_120_), Max_Field_Side));
        const std::int64_t most = Max_Field_Side / scale_ * scale_;
        return static_cast<std::int32_t>(std::min(std::int64_t(logical) * scale_, most));
    };
    width_ = side(logical_width_);
    height_ = side(logical_height_);
    make_pictures();
    owner_.view_sized(*this);
}

// New buffers of the surface's size, the first filled with the background
// and the others behind it by the whole picture.
void View::make_pictures() {
    for (Slot& s : slots_) {
        s.raster.reset();
        s.buffer.reset();
    }
    plain_.reset();
    shown_ = current_ = -1;
    if (frame_callback_) {
        wl_callback_destroy(frame_callback_);
        frame_callback_ = nullptr;
    }
    short_of_memory_ = false;
    held_ = false;
    afresh_ = false;
    kept_.clear();
    frame_ends_.clear();
    frame_ends_.reserve(Kept_Frames + 1);
    try {
        for (Slot& s : slots_) {
            s.buffer = Shm_Buffer::make(globals_.shm, width_, height_, memory_error_);
            if (!s.buffer) break;
            s.raster.emplace(s.buffer->view());
            s.raster->set_origin(origin_x_, origin_y_);
            s.raster->track_tiles(Tile_Shift, Tile_Shift);
            s.replay.emplace(s.buffer->view());
            s.replay->set_origin(origin_x_, origin_y_);
            s.frames = Whole;
        }
    } catch (const std::bad_alloc&) {
        memory_error_ = "no memory for the ring field";
        slots_[2].buffer.reset();
    }
    if (!slots_[2].buffer) {
        for (Slot& s : slots_) {
            s.raster.reset();
            s.buffer.reset();
        }
        short_of_memory_ = true;
        show_background_alone();
        return;
    }
    // The background is shown at once, before any frame (a run of no frames, a
    // field whose start is still to come).
    Slot& first = slots_[0];
    first.raster->fill(background_);
    first.raster->take_changed_tiles();
    first.frames = frames_;
    if (viewport_) {
        wp_viewport_set_source(viewport_, wl_fixed_from_int(-1), wl_fixed_from_int(-1),
                               wl_fixed_from_int(-1), wl_fixed_from_int(-1));
        // A fractional scale: the buffer, in physical pixels, over the logical size.
        if (scale_120_ > 0)
            wp_viewport_set_destination(viewport_, logical_width_, logical_height_);
        else
            wp_viewport_set_destination(viewport_, -1, -1);
    }
    wl_surface_set_buffer_scale(surface_, scale_120_ > 0 ? 1 : scale_);
    wl_surface_attach(surface_, first.buffer->buffer(), 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, width_, height_);
    first.buffer->attached();
    wl_surface_commit(surface_);
    shown_ = 0;
}

// A few pixels of the background, stretched over the surface by the viewport:
// only the middle of them is read, so that a filter at the edges finds the
// same colour there too.
void View::show_background_alone() {
    constexpr std::int32_t Side = 4;
    std::string error;
    plain_ = Shm_Buffer::make(globals_.shm, Side, Side, error);
    if (!plain_ || !viewport_) return;
    auto* pixels = static_cast<std::uint32_t*>(plain_->view().pixels);
    std::fill(pixels, pixels + Side * Side, to_pixel(Layout_Xrgb32, background_));
    wl_surface_set_buffer_scale(surface_, 1);
    wp_viewport_set_source(viewport_, wl_fixed_from_int(1), wl_fixed_from_int(1),
                           wl_fixed_from_int(Side - 2), wl_fixed_from_int(Side - 2));
    wp_viewport_set_destination(viewport_, logical_width_, logical_height_);
    wl_surface_attach(surface_, plain_->buffer(), 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, Side, Side);
    plain_->attached();
    wl_surface_commit(surface_);
}

void View::draw(float x, float y, float r, Colour colour) {
    if (current_ < 0) begin_frame();
    slots_[current_].raster->circle(x, y, r, colour);
    if (kept_overflow_) return;
    if (kept_.size() < Max_Kept_Circles) {
        kept_.push_back({x, y, r, colour});
        return;
    }
    // More circles than are worth drawing again (a run's warm-up, a very large
    // field): the other buffers are copied whole when next drawn on.
    kept_.clear();
    frame_ends_.clear();
    for (Slot& s : slots_)
        if (&s != &slots_[current_]) s.frames = Whole;
    kept_overflow_ = true;
}

// The buffer shown when the compositor has released it already (it kept a copy,
// as a GL compositor does): nothing to catch up then. Else the released one
// that lacks the fewest frames.
void View::begin_frame() {
    int pick = -1;
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
        const Slot& s = slots_[i];
        if (s.buffer->busy()) continue;
        if (pick < 0 || i == shown_ ||
            (pick != shown_ && s.frames != Whole &&
             (slots_[pick].frames == Whole || s.frames > slots_[pick].frames)))
            pick = i;
    }
    if (pick < 0) pick = shown_ >= 0 ? shown_ : 0; // never here: ready() said one is free
    if (afresh_) {
        // Every tile marked: the frame damages the whole surface.
        slots_[pick].raster->fill(background_);
        slots_[pick].frames = frames_;
        afresh_ = false;
    } else {
        catch_up(slots_[pick]);
    }
    current_ = pick;
}

// The frames the buffer lacks: their circles drawn again, or, when they are
// no longer kept, the picture shown copied whole.
void View::catch_up(Slot& slot) {
    if (slot.frames == frames_) return;
    const Frame_Count first_kept = frames_ - frame_ends_.size();
    if (slot.frames != Whole && slot.frames >= first_kept) {
        const std::size_t from =
            slot.frames == first_kept ? 0 : frame_ends_[slot.frames - first_kept - 1];
        for (std::size_t i = from; i < kept_.size(); ++i)
            slot.replay->circle(kept_[i].x, kept_[i].y, kept_[i].r, kept_[i].colour);
    } else if (shown_ >= 0) {
        const Pixel_View a = slots_[shown_].raster->view(), b = slot.raster->view();
        for (std::int32_t y = 0; y < height_; ++y)
            std::memcpy(static_cast<std::byte*>(b.pixels) + y * b.stride,
                        static_cast<const std::byte*>(a.pixels) + y * a.stride,
                        std::size_t(width_) * 4);
    }
    slot.frames = frames_;
}

// Circles no buffer lacks any more are let go; a buffer that lacks more than
// Kept_Frames frames (one the compositor held long) is copied whole instead.
void View::forget_frames() {
    Frame_Count oldest = frames_;
    for (const Slot& s : slots_)
        if (s.frames != Whole) oldest = std::min(oldest, s.frames);
    oldest = std::max(oldest, frames_ - std::min<Frame_Count>(frames_, Kept_Frames));
    const Frame_Count first_kept = frames_ - frame_ends_.size();
    if (oldest <= first_kept) return;
    const std::size_t dropped_frames = oldest - first_kept;
    const std::size_t dropped = frame_ends_[dropped_frames - 1];
    kept_.erase(kept_.begin(), kept_.begin() + std::ptrdiff_t(dropped));
    frame_ends_.erase(frame_ends_.begin(), frame_ends_.begin() + std::ptrdiff_t(dropped_frames));
    for (std::size_t& e : frame_ends_)
        e -= dropped;
    for (Slot& s : slots_)
        if (s.frames != Whole && s.frames < oldest) s.frames = Whole;
}

void View::present() {
    if (current_ < 0) begin_frame();
    Slot& slot = slots_[current_];
    if (!kept_overflow_) frame_ends_.push_back(kept_.size());
    kept_overflow_ = false;
    slot.frames = ++frames_;
    forget_frames();
    const std::span<const Pixel_Box> tiles = slot.raster->take_changed_tiles();
    if (!frame_callback_)
        for (const Pixel_Box& r : tiles)
            wl_surface_damage_buffer(surface_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    owner_.view_presented(*this); // before the commit, which moves the label with it
    // Shown nowhere: the frame stays in its buffer, the next one goes on there.
    if (frame_callback_) {
        held_ = true;
        return;
    }
    commit(held_);
}

// The buffer under way attached (all of it damaged after frames held), and the
// next frame callback asked for.
void View::commit(bool whole) {
    Slot& slot = slots_[current_];
    if (whole) wl_surface_damage_buffer(surface_, 0, 0, width_, height_);
    wl_surface_attach(surface_, slot.buffer->buffer(), 0, 0);
    slot.buffer->attached();
    frame_callback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_callback_, &Frame_Listener, this);
    wl_surface_commit(surface_);
    asked_ns_ = now_ns();
    shown_ = current_;
    current_ = -1;
    held_ = false;
}

} // namespace spirelle::wayland
