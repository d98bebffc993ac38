#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "saver/raster.h"

// The client-side copy of the window's picture in the window's own pixel
// layout, and the way it reaches the window: a shared-memory image when the
// server has MIT-SHM and can attach the segment (a local server), XPutImage
// otherwise (a remote display, or a server without the extension).
namespace spirelle::x11 {

class Shown_Image {
  public:
    // A picture of width x height for windows of this visual and depth, whose
    // images have the layout's pixel size; null, with the reason in `error`,
    // when its memory cannot be had.
    static std::unique_ptr<Shown_Image> make(Display* display, Visual* visual, int depth,
                                             const Pixel_Layout& layout, std::int32_t width,
                                             std::int32_t height, bool try_shared,
                                             std::string& error);
    ~Shown_Image();
    Shown_Image(const Shown_Image&) = delete;
    Shown_Image& operator=(const Shown_Image&) = delete;

    Pixel_View view() const;
    bool shared() const { return shared_; }

    // Copies the box of the picture (clipped to it) to the same place in the
    // window. A shared push is read by the server after the call returns: the
    // picture must not change until completed() has matched every push.
    void push(Window window, GC gc, const Pixel_Box& box);
    bool busy() const { return in_flight_ > 0; }
    // True when the event is the server's word that a shared push is done.
    bool completed(const XEvent& event);

  private:
    Shown_Image(Display* display, Pixel_Layout layout) : display_(display), layout_(layout) {}
    bool attach_shared(Visual* visual, int depth, std::int32_t width, std::int32_t height);

    Display* display_;
    Pixel_Layout layout_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool shared_ = false;
    int completion_event_ = -1;
    int in_flight_ = 0;
    std::vector<char> memory_; // the plain image's pixels
};

} // namespace spirelle::x11
