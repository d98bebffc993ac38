// The X11 back end: the window it draws on (found, given or its own), its
// colours, its picture, its events and its wait (linux/back_end.h says when
// the driver calls each).
#include "linux/x11/x11_back_end.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "linux/x11/shown_image.h"
#include "linux/x11/window_colours.h"
#include "linux/x11/x11_options.h"
#include "linux/x11/x_handles.h"
#include "saver/frame_pacer.h"
#include "saver/raster.h"
#include "saver/ring_field.h"
#include "saver/saver_run.h"

namespace spirelle::x11 {

namespace {

constexpr int Usage_Status = 2;

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string hex_id(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// The closed or broken display connection ends the program quietly. Xlib ends
// the process when this returns, so it ends it itself; the shared memory is
// already marked for removal and goes with the process.
int display_lost(Display*) { std::_Exit(0); }

struct Target {
    Window window = None;
    bool own = false;
};

// The window of its own: the size asked for, no background of its own (every
// pixel comes from the picture), keys and the close button.
Window make_own_window(Display* display, const Linux_Options& options, Atom delete_window) {
    XSetWindowAttributes a{};
    a.background_pixmap = None;
    a.event_mask = KeyPressMask | ExposureMask | StructureNotifyMask | VisibilityChangeMask;
    int x = 0, y = 0;
    if (options.position) {
        const int screen = DefaultScreen(display);
        const Window_Position& p = *options.position;
        x = p.from_right ? DisplayWidth(display, screen) - options.width - p.x : p.x;
        y = p.from_bottom ? DisplayHeight(display, screen) - options.height - p.y : p.y;
    }
    const Window w = XCreateWindow(display, DefaultRootWindow(display), x, y,
                                   static_cast<unsigned>(options.width),
                                   static_cast<unsigned>(options.height), 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &a);
    XStoreName(display, w, "Spirelle");
    char name[] = "spirelle", class_name[] = "Spirelle";
    XClassHint hint{name, class_name};
    XSetClassHint(display, w, &hint);
    Atom protocols[] = {delete_window};
    XSetWMProtocols(display, w, protocols, 1);
    // The size and a place asked for by the user, which a window manager keeps.
    XSizeHints size{};
    size.flags = USSize | (options.position ? USPosition : 0);
    size.x = x;
    size.y = y;
    size.width = options.width;
    size.height = options.height;
    XSetWMNormalHints(display, w, &size);
    const long pid = getpid();
    XChangeProperty(display, w, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display, w);
    return w;
}

// The window to draw on, checked to exist; a message when there is none.
std::optional<Target> find_target(Display* display, const Linux_Options& options,
                                  const X11_Options& x11, Atom delete_window, std::string& error) {
    switch (x11.target) {
    case X11_Target::Own_Window:
        return Target{make_own_window(display, options, delete_window), true};
    case X11_Target::Window_Id:
        return Target{x11.window_id, false};
    case X11_Target::Root: {
        const std::string named = environment("XSCREENSAVER_WINDOW");
        if (named.empty()) return Target{DefaultRootWindow(display), false};
        const auto id = parse_window_id(named);
        if (!id) {
            error = "$XSCREENSAVER_WINDOW is no window id: '" + named + "'";
            return std::nullopt;
        }
        return Target{*id, false};
    }
    }
    return std::nullopt;
}

} // namespace

namespace {

// The one output: the window, its picture as the run's frame target.
class X11_Back_End final : public Back_End, Frame_Target {
  public:
    X11_Back_End() : group_(x11_option_group(options_)) {}

    const Option_Group& options() const override { return group_; }
    std::string_view usage_targets() const override { return x11_usage_targets(); }
    std::string_view usage_taken() const override { return x11_usage_taken(); }
    Claim resolve() override;
    bool target_given() const override { return x11_target_given(options_); }

    bool connect(std::string& error) override;
    std::optional<Colour> lookup_colour(const std::string& name) override;
    int open(const Linux_Options& options, const Settings& settings, const Shown_Colours& colours,
             const Measuring& measuring, std::string& error) override;
    std::optional<std::uint32_t> daemon_surface() const override {
        return x11_daemon_window(options_, static_cast<std::uint32_t>(target_.window));
    }

    void start(Back_End_Host& host) override;
    bool let_events_run(Back_End_Host& host) override;
    void wait(std::int64_t timeout_ns, int stop_fd) override;
    std::string log_lines() const override;
    int status() const override { return status_; }
    void end() override;

    Surface& surface() override { return *raster_; }
    void present() override;
    bool busy() const override { return image_ && image_->busy(); }

  private:
    void start_field();
    void picture_size(std::int32_t& width, std::int32_t& height) const;
    void show(const Pixel_Box& box);
    void clear(const Pixel_Box& box);
    void clear_beyond_picture(const Pixel_Box& box);
    void handle(const XEvent& e);
    // Nothing is drawn without a picture or while the window cannot be seen.
    void pause_unseen() { host_->set_paused(!image_ || unmapped_ || obscured_); }
    void start_fps();
    void show_fps();

    X11_Options options_;
    Option_Group group_;

    // Declared in the order they are made, so that they go in the reverse one.
    Display_Ptr display_ptr_;
    Display* display_ = nullptr;
    std::optional<Error_Trap> trap_;
    Target target_;
    std::optional<Own_Window> own_;
    Window root_ = None;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    std::unique_ptr<Window_Colours> colours_; // null for a window that shows nothing
    bool drawable_ = false;                   // false: the window is only cleared
    std::optional<Gc> gc_;
    Font_Ptr fps_font_;
    std::unique_ptr<Shown_Image> image_;
    std::optional<Raster> raster_;

    Back_End_Host* host_ = nullptr;
    const Measuring* measuring_ = nullptr;
    int status_ = 0;
    Atom delete_window_ = None;
    Colour background_ = 0;

    std::int32_t width_ = 0, height_ = 0;               // of the window
    std::int32_t wanted_width_ = 0, wanted_height_ = 0; // from the latest ConfigureNotify
    Pixel_Box exposed_{};
    bool ended_ = false;
    bool short_of_memory_ = false; // the last picture could not be had
    // Unmapped or fully covered: nothing is drawn, and the loop waits for
    // events alone, until the window is seen again.
    bool unmapped_ = false, obscured_ = false;

    int fps_ascent_ = 10, fps_descent_ = 3;
};

Claim X11_Back_End::resolve() {
    const std::string named = environment("XSCREENSAVER_WINDOW");
    resolve_x11_target(options_, named);
    return options_.root || options_.window_id_given || !options_.display.empty() || !named.empty()
               ? Claim::By_Option
               : Claim::Unasked;
}

bool X11_Back_End::connect(std::string& error) {
    display_ptr_.reset(XOpenDisplay(options_.display.empty() ? nullptr : options_.display.c_str()));
    if (!display_ptr_) {
        const std::string name =
            options_.display.empty() ? environment("DISPLAY") : options_.display;
        error = name.empty() ? "no display: DISPLAY is not set"
                             : "cannot open the display '" + name + "'";
        return false;
    }
    XSetIOErrorHandler(display_lost);
    display_ = display_ptr_.get();
    return true;
}

std::optional<Colour> X11_Back_End::lookup_colour(const std::string& name) {
    XColor c{};
    if (!XParseColor(display_, DefaultColormap(display_, DefaultScreen(display_)), name.c_str(),
                     &c))
        return std::nullopt;
    return static_cast<Colour>((c.red >> 8) | (c.green >> 8) << 8 | (c.blue >> 8) << 16);
}

int X11_Back_End::open(const Linux_Options& options, const Settings&, const Shown_Colours& colours,
                       const Measuring& measuring, std::string& error) {
    if (options.background_alone) {
        error = "--background alone (a live background) is for Wayland; on X11 give it a colour";
        return Usage_Status;
    }
    measuring_ = &measuring;
    background_ = colours.background;
    Display* d = display_;
    trap_.emplace(d);
    delete_window_ = XInternAtom(d, "WM_DELETE_WINDOW", False);
    const std::optional<Target> target = find_target(d, options, options_, delete_window_, error);
    if (!target) return Usage_Status;
    target_ = *target;
    if (target_.own) own_.emplace(d, target_.window);

    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, target_.window, &attributes) || trap_->synced_error() != 0) {
        error = "no window " + hex_id(target_.window);
        return Usage_Status;
    }
    // Not our window: only what it shows, its size and whether it is seen, never its input.
    if (!target_.own)
        XSelectInput(d, target_.window, ExposureMask | StructureNotifyMask | VisibilityChangeMask);
    if (trap_->synced_error() != 0) {
        error = "no window " + hex_id(target_.window);
        return Usage_Status;
    }
    root_ = attributes.root;
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    width_ = attributes.width;
    height_ = attributes.height;
    unmapped_ = attributes.map_state == IsUnmapped && !target_.own;

    // What the window can show: a message for each way it cannot, and then the
    // program waits for its end as usual, as a screen saver's daemon expects.
    if (attributes.c_class == InputOnly) {
        say("the window " + hex_id(target_.window) +
            " is InputOnly: it takes input but cannot show anything, so nothing is drawn");
    } else {
        colours_ = Window_Colours::make(d, attributes, colours.all, error);
        if (colours_) drawable_ = colours_->drawable(error);
        if (!drawable_) say(error);
    }
    if (colours_) gc_.emplace(d, target_.window);
    error.clear();
    return 0;
}

void X11_Back_End::start(Back_End_Host& host) {
    host_ = &host;
    if (gc_) {
        XSetForeground(display_, gc_->get(), colours_->pixel(0xFFFFFF));
        XSetBackground(display_, gc_->get(), colours_->pixel(0x000000));
        if (host.fps_shown()) start_fps();
    }
    start_field();
}

// A new picture at the size of the window that can be seen, the background all
// over, and a field set up for it, as a saver started afresh would have. When
// its memory cannot be had, the window shows the background alone, after one
// line that says so (not again until a picture was had).
void X11_Back_End::start_field() {
    raster_.reset();
    image_.reset();
    if (!drawable_) {
        clear({0, 0, width_, height_});
        return;
    }
    std::int32_t w = 0, h = 0;
    picture_size(w, h);
    std::string error;
    try {
        image_ = Shown_Image::make(display_, visual_, depth_, colours_->layout(), w, h,
                                   measuring_->try_shared, error);
        if (image_) {
            raster_.emplace(image_->view());
            raster_->fill(background_);
            const auto fw = static_cast<std::int16_t>(w), fh = static_cast<std::int16_t>(h);
            host_->start_field(0, *this, fw, fh);
        }
    } catch (const std::bad_alloc&) {
        raster_.reset();
        image_.reset();
        error = "no memory for the ring field";
    }
    pause_unseen();
    if (!image_) {
        if (!short_of_memory_) say(error + "; the window shows the background alone");
        short_of_memory_ = true;
        clear({0, 0, width_, height_});
        return;
    }
    short_of_memory_ = false;
    show(raster_->take_changed());
    clear_beyond_picture({0, 0, width_, height_});
}

// The window's size within the screen's: no more of a window can be seen at
// once, and the field's coordinates are 16-bit.
void X11_Back_End::picture_size(std::int32_t& width, std::int32_t& height) const {
    Window root = None;
    int x = 0, y = 0;
    unsigned screen_width = Max_Field_Side, screen_height = Max_Field_Side, border = 0, depth = 0;
    XGetGeometry(display_, root_, &root, &x, &y, &screen_width, &screen_height, &border, &depth);
    width = std::min({width_, static_cast<std::int32_t>(screen_width), Max_Field_Side});
    height = std::min({height_, static_cast<std::int32_t>(screen_height), Max_Field_Side});
}

// The background over the box, where there is no picture to show.
void X11_Back_End::clear(const Pixel_Box& box) {
    if (!gc_ || box.empty()) return;
    XSetForeground(display_, gc_->get(), colours_->pixel(background_));
    XFillRectangle(display_, target_.window, gc_->get(), box.left, box.top,
                   static_cast<unsigned>(box.right - box.left),
                   static_cast<unsigned>(box.bottom - box.top));
    XSetForeground(display_, gc_->get(), colours_->pixel(0xFFFFFF)); // the frame rate's
}

// The background over the part of the box that the picture does not cover (a
// window larger than the screen).
void X11_Back_End::clear_beyond_picture(const Pixel_Box& box) {
    const std::int32_t w = raster_->width(), h = raster_->height();
    clear({std::max(box.left, w), box.top, box.right, box.bottom});
    clear({box.left, std::max(box.top, h), std::min(box.right, w), box.bottom});
}

// Copies the box of the picture to the window (none for an empty box), then the
// frame rate over it when it is shown.
void X11_Back_End::show(const Pixel_Box& box) {
    image_->push(target_.window, gc_->get(), box);
    show_fps();
}

// The frame rate where hacks show theirs, in the bottom left corner (of the
// picture: a window larger than the screen has its bottom out of sight),
// white on a black box of its own so that it reads over any rings.
void X11_Back_End::show_fps() {
    const std::string_view text = host_->fps_text();
    if (text.empty()) return;
    XDrawImageString(display_, target_.window, gc_->get(), 8, raster_->height() - 8 - fps_descent_,
                     text.data(), static_cast<int>(text.size()));
}

// A font large enough to read on a big screen (the server's default one is
// small), else the default.
void X11_Back_End::start_fps() {
    for (const char* name : {"-*-courier-bold-r-normal-*-*-180-*-*-m-*-iso8859-1", "10x20",
                             "-*-fixed-bold-r-normal-*-18-*-*-*-*-*-iso8859-1"}) {
        if (XFontStruct* font = XLoadQueryFont(display_, name)) {
            fps_font_.reset(display_, font);
            XSetFont(display_, gc_->get(), font->fid);
            fps_ascent_ = font->ascent;
            fps_descent_ = font->descent;
            return;
        }
    }
    if (XFontStruct* font = XQueryFont(display_, XGContextFromGC(gc_->get()))) {
        fps_ascent_ = font->ascent;
        fps_descent_ = font->descent;
        XFreeFontInfo(nullptr, font, 1);
    }
}

void X11_Back_End::handle(const XEvent& e) {
    if (image_ && image_->completed(e)) return;
    switch (e.type) {
    case Expose:
        exposed_ = united(exposed_, {e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                     e.xexpose.y + e.xexpose.height});
        break;
    case ConfigureNotify:
        if (e.xconfigure.window == target_.window) {
            wanted_width_ = e.xconfigure.width;
            wanted_height_ = e.xconfigure.height;
        }
        break;
    case DestroyNotify:
        if (e.xdestroywindow.window == target_.window) ended_ = true;
        break;
    case UnmapNotify:
        if (e.xunmap.window == target_.window) unmapped_ = true;
        break;
    case MapNotify:
        if (e.xmap.window == target_.window) unmapped_ = false;
        break;
    case VisibilityNotify:
        if (e.xvisibility.window == target_.window)
            obscured_ = e.xvisibility.state == VisibilityFullyObscured;
        break;
    case KeyPress: {
        const KeySym key = XLookupKeysym(const_cast<XKeyEvent*>(&e.xkey), 0);
        if (target_.own && (key == XK_q || key == XK_Q || key == XK_Escape)) ended_ = true;
        break;
    }
    case ClientMessage:
        if (target_.own && static_cast<Atom>(e.xclient.data.l[0]) == delete_window_) ended_ = true;
        break;
    }
}

// Every pending event, then what they changed: an X error, an end, a new
// size, a part of the window to show again, whether it can be seen.
bool X11_Back_End::let_events_run(Back_End_Host& host) {
    host_ = &host;
    while (!ended_ && XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        handle(e);
    }
    if (const int code = trap_->error()) {
        // The window went away under us: as quiet an end as its DestroyNotify.
        if (code == BadWindow || code == BadDrawable) return false;
        char text[128];
        XGetErrorText(display_, code, text, sizeof text);
        say(std::string("X error: ") + text);
        status_ = 1;
        return false;
    }
    if (ended_ || host.stop_requested()) return false;
    if (wanted_width_ > 0 && (wanted_width_ != width_ || wanted_height_ != height_)) {
        width_ = wanted_width_;
        height_ = wanted_height_;
        exposed_ = {};
        start_field();
    }
    if (!exposed_.empty()) {
        if (image_) {
            show(exposed_);
            clear_beyond_picture(exposed_);
        } else {
            clear(exposed_);
        }
        exposed_ = {};
    }
    // Seen again, it goes on from the frame it stopped at; the pacer starts
    // its grid afresh rather than race through the frames missed.
    pause_unseen();
    return true;
}

void X11_Back_End::wait(std::int64_t timeout_ns, int stop_fd) {
    // Flushing may read events into Xlib's queue, where poll() cannot see them.
    if (XPending(display_) > 0) return;
    pollfd waits[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    poll(waits, 2, timeout_ns < 0 ? -1 : static_cast<int>(whole_ms_up(timeout_ns)));
}

void X11_Back_End::present() {
    host_->frame_shown();
    const Pixel_Box changed = raster_->take_changed();
    show(measuring_->whole_push ? Pixel_Box{0, 0, raster_->width(), raster_->height()} : changed);
}

std::string X11_Back_End::log_lines() const {
    return log_line("push", !image_            ? "none"
                            : image_->shared() ? "shm"
                                               : "put") +
           log_line("size", {width_, height_});
}

// Everything goes in the reverse order it was made, the connection last.
void X11_Back_End::end() {
    raster_.reset();
    image_.reset();
    fps_font_.reset(nullptr, nullptr);
    gc_.reset();
    colours_.reset();
    own_.reset();
    trap_.reset();
    display_ = nullptr;
    display_ptr_.reset();
}

} // namespace

std::unique_ptr<Back_End> make_x11_back_end() { return std::make_unique<X11_Back_End>(); }

} // namespace spirelle::x11
