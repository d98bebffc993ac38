/*
 * Makes a picture in client memory and sends boxes of it to a window, through a shared segment if
 * one can be attached and through plain Xlib requests if not. make() tries the shared way first
 * and falls back to a vector of its own, so callers see one kind of object. push() counts the
 * shared copies under way and completed() counts them off from the event loop, which is what
 * busy() reports. The destructor undoes whichever way was taken.
 */
#include "linux/x11/shown_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <new>

#include "linux/x11/x_handles.h"

namespace spirelle::x11 {

namespace {

// The rasteriser stores pixels in the machine's own byte order.
constexpr int Native_Order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

} // namespace

std::unique_ptr<Shown_Image> Shown_Image::make(Display* display, Visual* visual, int depth,
                                               const Pixel_Layout& layout, std::int32_t width,
                                               std::int32_t height, bool try_shared,
                                               std::string& error) {
    // Each factor is widened before multiplying: 4 bytes x 40000 x 20000 is 3,200,000,000, too
    // much for a 32-bit int.
    const std::size_t bytes =
        std::size_t(layout.bytes_per_pixel) * std::size_t(width) * std::size_t(height);
    // The reason is written before anything is tried, so every null return below carries it, and
    // both successful returns clear it. The size is rounded up: 1920x1080 at 4 bytes is 8,294,400
    // bytes, shown as 8 MB.
    error = "no memory for a picture of " + std::to_string(width) + "x" + std::to_string(height) +
            " (" + std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB)";
    std::unique_ptr<Shown_Image> shown(new (std::nothrow) Shown_Image(display, layout));
    if (!shown) return nullptr;
    // The server reads a shared segment as it lies, with no Xlib conversion on the way, so the
    // shared path needs a server of the same byte order.
    if (try_shared && ImageByteOrder(display) == Native_Order &&
        shown->attach_shared(visual, depth, width, height)) {
        error.clear();
        return shown;
    }
    // With no data and a line length of 0, Xlib works out bytes_per_line itself, padded to 32
    // bits; the buffer is sized from that, not from the estimate above.
    shown->image_ =
        XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!shown->image_) return nullptr;
    try {
        shown->memory_.assign(static_cast<std::size_t>(shown->image_->bytes_per_line) *
                                  static_cast<std::size_t>(height),
                              0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    error.clear();
    // The image only borrows the vector's storage, so memory_ must not be resized while image_ is
    // in use.
    shown->image_->data = shown->memory_.data();
    // Xlib turns our byte order into the server's as it sends the pixels.
    shown->image_->byte_order = Native_Order;
    return shown;
}

// The segment is marked for removal as soon as the server has attached it, so
// it goes away with the last user even when this process dies unannounced.
bool Shown_Image::attach_shared(Visual* visual, int depth, std::int32_t width,
                                std::int32_t height) {
    if (!XShmQueryExtension(display_)) return false;
    image_ =
        XShmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment_,
                        static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image_) return false;
    const std::size_t size =
        static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height);
    // shmget refuses a new segment of size 0, so an empty picture still asks for one byte.
    segment_.shmid = shmget(IPC_PRIVATE, std::max<std::size_t>(size, 1), IPC_CREAT | 0600);
    if (segment_.shmid >= 0) {
        void* at = shmat(segment_.shmid, nullptr, 0);
        if (at != reinterpret_cast<void*>(-1)) {
            segment_.shmaddr = image_->data = static_cast<char*>(at);
            segment_.readOnly = False;
            // The server's refusal to attach arrives as an X error after the request, not in
            // XShmAttach's return value, so both are checked before the segment counts as shared.
            Error_Trap trap(display_);
            shared_ = XShmAttach(display_, &segment_) && trap.synced_error() == 0;
            if (!shared_) {
                shmdt(at);
                image_->data = nullptr;
            }
        }
        // This runs whether or not the attach worked, so a failed try leaves no segment behind. It
        // must come after the attach, since a segment already marked may refuse new users.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    if (!shared_) {
        // Back to the state before the try, so that make() can put a plain image in image_.
        XDestroyImage(image_);
        image_ = nullptr;
        segment_ = {};
        return false;
    }
    completion_event_ = XShmGetEventBase(display_) + ShmCompletion;
    return true;
}

Shown_Image::~Shown_Image() {
    if (!image_) return;
    if (shared_) {
        XShmDetach(display_, &segment_);
        XSync(display_, False); // the server lets go before the memory does
        shmdt(segment_.shmaddr);
    }
    image_->data = nullptr; // not Xlib's to free
    XDestroyImage(image_);
}

Pixel_View Shown_Image::view() const {
    return {image_->data, image_->width, image_->height, image_->bytes_per_line, layout_};
}

void Shown_Image::push(Window window, GC gc, const Pixel_Box& box) {
    // Clipped to the picture: a box from -5 to 10 across a picture 100 wide sends columns 0 to 9.
    // A box wholly outside sends nothing and adds nothing to in_flight_.
    const int left = std::max(box.left, 0), top = std::max(box.top, 0);
    const int right = std::min(box.right, image_->width);
    const int bottom = std::min(box.bottom, image_->height);
    if (right <= left || bottom <= top) return;
    const auto w = static_cast<unsigned>(right - left), h = static_cast<unsigned>(bottom - top);
    if (shared_) {
        // The final True asks the server for a completion event; without it in_flight_ would never
        // come down and busy() would stay true.
        XShmPutImage(display_, window, gc, image_, left, top, left, top, w, h, True);
        ++in_flight_;
    } else {
        XPutImage(display_, window, gc, image_, left, top, left, top, w, h);
    }
}

// An old picture's completion still returns true, since the event is of this kind and is dealt
// with, but it leaves the count alone.
bool Shown_Image::completed(const XEvent& event) {
    if (!shared_ || event.type != completion_event_) return false;
    // A picture made after a resize must not count the old picture's answers.
    if (reinterpret_cast<const XShmCompletionEvent&>(event).shmseg == segment_.shmseg &&
        in_flight_ > 0)
        --in_flight_;
    return true;
}

} // namespace spirelle::x11
