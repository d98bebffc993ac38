#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "linux/wayland/shm_buffer.h"

struct wl_subsurface;
struct wl_surface;

// The frame rate's label (--fps) in the bottom left corner of a surface: a
// subsurface of its own over it, so the picture under it is kept as it is,
// redrawn only when its text changes (twice a second) and taking no input.
namespace spirelle::wayland {

struct Globals;

class Label {
  public:
    Label(const Globals& globals, wl_surface* parent);
    ~Label();
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

    // The text at the parent's scale, 8 logical pixels in from the corner of a
    // parent `parent_height` logical pixels high. An empty text hides it.
    void show(std::string_view text, int scale, std::int32_t parent_height);

  private:
    const Globals& globals_;
    wl_surface* surface_ = nullptr;
    wl_subsurface* subsurface_ = nullptr;
    std::array<std::unique_ptr<Shm_Buffer>, 2> buffers_;
    std::int32_t width_ = 0, height_ = 0; // the buffers' size
    std::string text_;
    int scale_ = 0;
    std::int32_t y_ = -1;
};

} // namespace spirelle::wayland
