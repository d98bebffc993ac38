/*
 * Sizes a memory file, maps it for drawing and wraps the same file in a wl_buffer, so that pixels
 * written through view() need no copy to reach the compositor. The caller marks the buffer busy
 * itself with attached(); on_release() clears the mark once the release event is dispatched. A
 * failed step returns null with its reason in `error`.
 */
#include "linux/wayland/shm_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

namespace spirelle::wayland {

namespace {

constexpr std::int32_t Bytes_Per_Pixel = 4;

// A file descriptor that closes itself.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

const wl_buffer_listener Buffer_Listener = {&Shm_Buffer::on_release};

} // namespace

std::unique_ptr<Shm_Buffer> Shm_Buffer::make(wl_shm* shm, std::int32_t width, std::int32_t height,
                                             std::string& error) {
    // The pool takes a 32-bit size: 30000 x 30000 needs 3,600,000,000 bytes, above 2,147,483,647,
    // and is refused.
    const std::int64_t size = std::int64_t(width) * height * Bytes_Per_Pixel;
    if (width <= 0 || height <= 0 || size > 0x7FFFFFFF) {
        error = "no picture of " + std::to_string(width) + "x" + std::to_string(height);
        return nullptr;
    }
    Fd file{memfd_create("spirelle", MFD_CLOEXEC)};
    // A new memfd is empty; touching mapped pages past its end would raise SIGBUS.
    if (file.fd < 0 || ftruncate(file.fd, size) != 0) {
        error = std::string("no shared memory for the picture: ") + std::strerror(errno);
        return nullptr;
    }
    void* memory = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED,
                        file.fd, 0);
    if (memory == MAP_FAILED) {
        error = std::string("no memory for the picture: ") + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<Shm_Buffer> b(new Shm_Buffer);
    b->memory_ = memory;
    b->size_ = static_cast<std::size_t>(size);
    b->width_ = width;
    b->height_ = height;
    wl_shm_pool* pool = wl_shm_create_pool(shm, file.fd, static_cast<std::int32_t>(size));
    b->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, width * Bytes_Per_Pixel,
                                           WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the memory; the pool is not needed again.
    wl_shm_pool_destroy(pool);
    // The listener keeps this raw pointer, which stays valid when the unique_ptr moves.
    wl_buffer_add_listener(b->buffer_, &Buffer_Listener, b.get());
    return b;
}

Shm_Buffer::~Shm_Buffer() {
    // Destroyed first, so that no later release event reaches a dead object.
    if (buffer_) wl_buffer_destroy(buffer_);
    if (memory_) munmap(memory_, size_);
}

Pixel_View Shm_Buffer::view() const {
    return {memory_, width_, height_, std::ptrdiff_t(width_) * Bytes_Per_Pixel, Layout_Xrgb32};
}

void Shm_Buffer::on_release(void* data, wl_buffer*) {
    static_cast<Shm_Buffer*>(data)->busy_ = false;
}

} // namespace spirelle::wayland
