#pragma once
#include <X11/Xlib.h>

#include <memory>

// Owners of the Xlib handles of the Linux program, and the trap that catches
// X errors instead of letting Xlib's default handler end the process.
namespace spirelle::x11 {

struct Display_Closer {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using Display_Ptr = std::unique_ptr<Display, Display_Closer>;

class Gc {
  public:
    Gc(Display* display, Drawable drawable)
        : display_(display), gc_(XCreateGC(display, drawable, 0, nullptr)) {}
    ~Gc() { XFreeGC(display_, gc_); }
    Gc(const Gc&) = delete;
    Gc& operator=(const Gc&) = delete;
    GC get() const { return gc_; }

  private:
    Display* display_;
    GC gc_;
};

// A font loaded by this program (none until reset).
class Font_Ptr {
  public:
    Font_Ptr() = default;
    ~Font_Ptr() { reset(nullptr, nullptr); }
    Font_Ptr(const Font_Ptr&) = delete;
    Font_Ptr& operator=(const Font_Ptr&) = delete;
    void reset(Display* display, XFontStruct* font) {
        if (font_) XFreeFont(display_, font_);
        display_ = display;
        font_ = font;
    }

  private:
    Display* display_ = nullptr;
    XFontStruct* font_ = nullptr;
};

// A window this program made, destroyed with it.
class Own_Window {
  public:
    Own_Window(Display* display, Window window) : display_(display), window_(window) {}
    ~Own_Window() {
        if (window_) XDestroyWindow(display_, window_);
    }
    Own_Window(const Own_Window&) = delete;
    Own_Window& operator=(const Own_Window&) = delete;
    Window get() const { return window_; }

  private:
    Display* display_;
    Window window_;
};

// While it lives, X errors are recorded here instead of ending the process.
// Traps nest: the innermost one gets the errors, and the one before it is back
// when it ends. Xlib's handler takes no context, hence the one static pointer.
class Error_Trap {
  public:
    explicit Error_Trap(Display* display);
    ~Error_Trap();
    Error_Trap(const Error_Trap&) = delete;
    Error_Trap& operator=(const Error_Trap&) = delete;

    // The first error since the trap was set or cleared (0: none), after
    // waiting for the server to answer every request made so far.
    int synced_error();
    // The same without the round trip: the errors Xlib has read so far.
    int error() const { return first_.error_code; }
    const XErrorEvent& first() const { return first_; }
    void clear() { first_ = {}; }

  private:
    static int handler(Display* display, XErrorEvent* event);

    Display* display_;
    XErrorEvent first_{};
    Error_Trap* outer_;
    int (*outer_handler_)(Display*, XErrorEvent*);
    static Error_Trap* innermost_;
};

} // namespace spirelle::x11
