#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "saver/raster.h"

struct wl_buffer;
struct wl_shm;

// One picture in shared memory that the compositor reads: a memfd mapped
// here, handed over as a wl_buffer in XRGB8888 (the pixel layout of
// Layout_Xrgb32 on a little-endian machine). `busy` from an attach until the
// compositor releases it: no pixel may be written meanwhile.
namespace spirelle::wayland {

class Shm_Buffer {
  public:
    // Null, with the reason in `error`, when its memory cannot be had.
    static std::unique_ptr<Shm_Buffer> make(wl_shm* shm, std::int32_t width, std::int32_t height,
                                            std::string& error);
    ~Shm_Buffer();
    Shm_Buffer(const Shm_Buffer&) = delete;
    Shm_Buffer& operator=(const Shm_Buffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }
    Pixel_View view() const;
    bool busy() const { return busy_; }
    void attached() { busy_ = true; }

    // The compositor's release of the buffer (its listener).
    static void on_release(void* data, wl_buffer*);

  private:
    Shm_Buffer() = default;

    wl_buffer* buffer_ = nullptr;
    void* memory_ = nullptr;
    std::size_t size_ = 0;
    std::int32_t width_ = 0, height_ = 0;
    bool busy_ = false;
};

} // namespace spirelle::wayland
