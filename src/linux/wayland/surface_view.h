#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "saver/change_map.h"
#include "saver/raster.h"
#include "seams/frame_target.h"
#include "linux/wayland/shm_buffer.h"

struct wl_callback;
struct wl_compositor;
struct wl_output;
struct wl_shm;
struct wl_subcompositor;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewporter;
struct wp_viewport;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

// One surface of the program on the compositor, and the frame target of the
// field (or the part of a field) it shows: a layer surface over one output
// (the saver's overlay, the live background) or a window of its own.
//
// Its pictures are a few wl_shm buffers of the surface's size in physical
// pixels (the output's scale times its logical size). A frame is drawn on a
// buffer the compositor has released. A compositor that reads the buffer it
// shows (pixman) holds it until the next one comes, so the buffer drawn on
// lacks the frame before (or a few): their circles, kept, are drawn on it
// again first. A one-pixel outline writes a small share of the tiles it
// touches, so this costs a part of copying those tiles from the buffer shown.
// Only the tiles the frame wrote are damaged. A frame waits for the
// compositor's frame callback of the one before, so a surface that is not
// shown is not drawn on at all.
namespace spirelle::wayland {

struct Globals {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layer_shell = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wp_viewporter* viewporter = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wp_fractional_scale_manager_v1* fractional_scale = nullptr;
};

class Label;

enum class Role { Overlay, Background, Window };

class View;

class View_Owner {
  public:
    virtual ~View_Owner() = default;
    // The surface has a new size (its first, a resize, a new scale): its
    // field starts afresh. The pictures are filled with the background.
    virtual void view_sized(View& view) = 0;
    // The compositor took the surface away (its output went, the window was closed).
    virtual void view_closed(View& view) = 0;
    // The scale of an output a window is shown on.
    virtual int output_scale(wl_output* output) = 0;
    // Whether another surface was shown (its frame callback came) since this
    // one asked for its frame: a surface shown nowhere meanwhile draws on in
    // its buffer rather than hold up the others' frames.
    virtual bool others_shown(const View& view) const = 0;
    // A frame of the surface was presented (shown, or held while it is shown nowhere).
    virtual void view_presented(View& view) = 0;
};

class View final : public Frame_Target {
  public:
    struct Size {
        std::int32_t width = 0, height = 0;
    };
    // `output` is the layer surface's (null for a window); `window_size` a
    // window's size until its compositor gives one; `scale` a layer's.
    View(const Globals& globals, View_Owner& owner, Role role, wl_output* output, int scale,
         Size window_size, Colour background, const std::string& title);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    wl_surface* surface_handle() const { return surface_; }
    wl_output* output() const { return output_; }
    Role role() const { return role_; }
    // The buffers' size in physical pixels; 0 until the first configure.
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    int scale() const { return scale_; }
    // Its size on the compositor (the last configure's), in logical pixels.
    std::int32_t logical_width() const { return logical_width_; }
    std::int32_t logical_height() const { return logical_height_; }
    bool sized() const { return width_ > 0; }
    // The pictures could not be had: the surface shows the background alone.
    bool short_of_memory() const { return short_of_memory_; }
    const std::string& memory_error() const { return memory_error_; }
    // A frame may be drawn now: sized, with pictures, the last frame's
    // callback come and a buffer released.
    bool ready() const;
    void set_scale(int scale);
    // From now on the compositor's fractional scale, where it sends one, sets
    // the buffers' size (through the viewport) rather than the output's whole scale.
    void follow_fractional_scale();
    void fractional_scale(std::uint32_t scale_120);
    // The pictures show a larger field's part from the field's (x, y) on.
    void set_origin(std::int32_t x, std::int32_t y);
    // The field it shows starts afresh on the pictures it has (one field across
    // the outputs, another of which got a new size): the next frame is drawn
    // over the background, and the circles kept so far are let go.
    void start_afresh();
    void toggle_fullscreen();
    // The frame rate's label over the surface's bottom left corner (none
    // without a subcompositor).
    void show_label(std::string_view text);

    // Where the frame under way is drawn: its buffer is chosen and brought up
    // to date at the first circle, and the circle kept for the buffers that lack it.
    Surface& surface() override { return drawing_; }
    void present() override;
    bool busy() const override { return !ready(); }

    // The compositor's events (the listeners' entry points).
    void configured(std::uint32_t serial, std::int32_t width, std::int32_t height);
    void toplevel_configured(std::int32_t width, std::int32_t height, bool fullscreen);
    void xdg_configured(std::uint32_t serial);
    void closed();
    void frame_done();
    // When the compositor last asked for a frame (its frame callback).
    std::int64_t shown_ns() const { return shown_ns_; }
    // When the frame callback still to come was asked for; nullopt with none.
    std::optional<std::int64_t> waiting_since() const {
        return frame_callback_ && !held_ ? std::optional(asked_ns_) : std::nullopt;
    }
    // From then on a frame callback not come means the surface is shown nowhere.
    static constexpr std::int64_t Unshown_After_Ns = 250'000'000;
    void entered(wl_output* output, bool enter);

  private:
    // The frames drawn on the surface so far, and so the picture a buffer holds.
    using Frame_Count = std::uint64_t;
    static constexpr Frame_Count Whole = ~Frame_Count{0}; // a picture to copy whole

    struct Slot {
        std::unique_ptr<Shm_Buffer> buffer;
        std::optional<Raster> raster; // keeps the tiles a frame writes, for damage
        std::optional<Raster> replay; // the same pixels, drawing kept circles unmarked
        Frame_Count frames = Whole;   // the picture holds the first `frames` frames
    };
    struct Kept_Circle {
        float x, y, r;
        Colour colour;
    };
    // A buffer lacking more frames than this is copied whole from the one shown.
    static constexpr std::size_t Kept_Frames = 4;
    // Nor are more circles kept than this (1 MiB of them).
    static constexpr std::size_t Max_Kept_Circles = std::size_t{1} << 16;

    class Drawing final : public Surface {
      public:
        explicit Drawing(View& view) : view_(view) {}
        void circle(float x, float y, float r, Colour colour) override {
            view_.draw(x, y, r, colour);
        }

      private:
        View& view_;
    };

    void resize(std::int32_t logical_width, std::int32_t logical_height);
    void make_pictures();
    void show_background_alone();
    void draw(float x, float y, float r, Colour colour);
    void begin_frame();
    void catch_up(Slot& slot);
    void forget_frames();
    void commit(bool whole);

    const Globals& globals_;
    View_Owner& owner_;
    Role role_;
    wl_output* output_;
    Colour background_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    xdg_surface* xdg_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fraction_ = nullptr;
    wl_callback* frame_callback_ = nullptr;

    int scale_ = 1;
    std::uint32_t scale_120_ = 0; // the fractional scale in 120ths; 0 without one
    Size window_size_;
    std::int32_t logical_width_ = 0, logical_height_ = 0;
    std::int32_t pending_width_ = 0, pending_height_ = 0; // of a window's configure
    bool fullscreen_ = false;
    std::vector<wl_output*> entered_;
    std::int32_t width_ = 0, height_ = 0;
    std::int32_t origin_x_ = 0, origin_y_ = 0;
    std::array<Slot, 3> slots_;
    std::unique_ptr<Shm_Buffer> plain_; // the background alone, 1x1, stretched
    std::unique_ptr<Label> label_;
    int shown_ = -1, current_ = -1;
    Drawing drawing_{*this};
    Frame_Count frames_ = 0;
    // The circles of the frames (frames_ - frame_ends_.size(), frames_], oldest
    // first, and where each frame's end in them. Their storage grows over the
    // first frames and then stays.
    std::vector<Kept_Circle> kept_;
    std::vector<std::size_t> frame_ends_;
    bool kept_overflow_ = false; // the frame under way is not kept
    bool afresh_ = false;        // the next frame's buffer is filled with the background
    // A frame callback asked for at asked_ns_ has not come: the frames since
    // are held in the buffer under way, shown when it comes.
    bool held_ = false;
    std::int64_t asked_ns_ = 0, shown_ns_ = 0;
    bool short_of_memory_ = false;
    std::string memory_error_;
};

} // namespace spirelle::wayland
