// spirelle: the ring field on Linux, in plain Xlib. As a screen-saver hack it
// draws on $XSCREENSAVER_WINDOW (--root), as a program in a window of its own
// (--window), or into any window named by id (--window-id). It runs until
// SIGTERM or SIGINT, a close request, or the end of its window or display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/random.h"
#include "hack/hack_options.h"
#include "hack/x11/shown_image.h"
#include "hack/x11/window_colours.h"
#include "hack/x11/x_handles.h"
#include "hack/xscreensaver_list.h"
#include "platform/posix/clock_posix.h"
#include "platform/posix/home_file.h"
#include "platform/posix/stop_signals.h"
#include "saver/frame_pacer.h"
#include "saver/raster.h"
#include "saver/ring_field.h"
#include "saver/saver_run.h"
#include "settings/settings.h"
#include "wayland/wayland_saver.h"

namespace spirelle::x11 {

using posix::Clock_Monotonic;
using posix::read_home_file;
using posix::replace_home_file;
using posix::Stop_Signals;

namespace {

constexpr int Usage_Status = 2;

void say(const std::string& message) { std::fprintf(stderr, "spirelle: %s\n", message.c_str()); }

int fail(int status, const std::string& message) {
    say(message);
    return status;
}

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

// Frames per second over at least half a second, for --fps.
class Fps_Meter {
  public:
    void frame(std::int64_t now_ns) {
        if (frames_ == 0 && since_ns_ == 0) since_ns_ = now_ns;
        ++frames_;
        const std::int64_t span = now_ns - since_ns_;
        if (span < 500'000'000) return;
        length_ = std::snprintf(text_, sizeof text_, "%.1f fps",
                                static_cast<double>(frames_) * 1e9 / static_cast<double>(span));
        frames_ = 0;
        since_ns_ = now_ns;
    }
    const char* text() const { return text_; }
    int length() const { return length_; }

  private:
    std::int64_t since_ns_ = 0;
    long frames_ = 0;
    char text_[32] = "";
    int length_ = 0;
};

// Hidden switches for measuring (scripts/bench) and the tests: SPIRELLE_PUSH=whole
// pushes the whole picture every frame, =put takes XPutImage even where shared memory
// works; SPIRELLE_WARM_FRAMES=N draws N frames before the first push, so that a
// measurement starts in the steady state, thousands of frames in; SPIRELLE_FRAME_LOG
// names a file for the frame count, the time and the way of pushing, written at the end
// (and once the warm frames are drawn, so that a measurement knows when to start).
struct Measuring {
    bool whole_push = false;
    bool try_shared = true;
    std::int64_t warm_frames = 0;
    std::string frame_log;

    static Measuring from_environment() {
        Measuring m;
        const std::string push = environment("SPIRELLE_PUSH");
        m.whole_push = push == "whole";
        m.try_shared = push != "put";
        m.warm_frames = switch_count(environment("SPIRELLE_WARM_FRAMES"));
        m.frame_log = environment("SPIRELLE_FRAME_LOG");
        return m;
    }
};

struct Target {
    Window window = None;
    bool own = false;
};

// The window of its own: the size asked for, no background of its own (every
// pixel comes from the picture), keys and the close button.
Window make_own_window(Display* display, const Hack_Options& options, Atom delete_window) {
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

std::optional<Colour> lookup_colour(Display* display, const std::string& name) {
    XColor c{};
    if (!XParseColor(display, DefaultColormap(display, DefaultScreen(display)), name.c_str(), &c))
        return std::nullopt;
    return static_cast<Colour>((c.red >> 8) | (c.green >> 8) << 8 | (c.blue >> 8) << 16);
}

// Every colour the program shows: the background first, the palette, and the
// white and black of the frame rate's text.
std::vector<Colour> shown_colours(const Settings& settings) {
    std::vector<Colour> colours{drawn_colour(settings.Ring_Color[2])};
    const Ring_Field field = set_up_ring_field(settings, 1, 1);
    colours.insert(colours.end(), field.Ring_Palette.begin(), field.Ring_Palette.end());
    colours.push_back(0xFFFFFF);
    colours.push_back(0x000000);
    return colours;
}

// The program's side of the saver run: its events (the X connection and the
// stop signals), its wait, and the window's picture as the run's frame target.
class Hack final : public Run_Events, Frame_Target {
  public:
    // `colours` is null for a window that shows nothing (InputOnly); with
    // `drawable` false the window is only cleared to the background.
    Hack(Display* display, Target target, const XWindowAttributes& attributes,
         const Window_Colours* colours, bool drawable, const Settings& settings,
         const Hack_Options& options, Error_Trap& trap, Stop_Signals& signals,
         const Measuring& measuring, std::uint32_t random_state)
        : display_(display), target_(target), root_(attributes.root), visual_(attributes.visual),
          depth_(attributes.depth), colours_(colours), drawable_(colours && drawable),
          settings_(settings), options_(options), trap_(trap), signals_(signals),
          run_(settings, clock_,
               Run_Options{.period = hack_frame_period(options, settings),
                           .frame_limit = options.frames,
                           .warm_frames = measuring.warm_frames,
                           .random = Random{random_state}}),
          delete_window_(XInternAtom(display, "WM_DELETE_WINDOW", False)), measuring_(measuring),
          background_(drawn_colour(settings.Ring_Color[2])), width_(attributes.width),
          height_(attributes.height), unmapped_(attributes.map_state == IsUnmapped && !target.own) {
        if (colours_) gc_.emplace(display, target.window);
    }

    // Runs until an end; the exit status (0 for every quiet end).
    int run();
    void write_log() const;

    bool let_events_run() override;
    void wait(std::int64_t timeout_ns) override;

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
    void pause_unseen() { run_.set_paused(!image_ || unmapped_ || obscured_); }
    void start_fps();
    void show_fps();

    Display* display_;
    Target target_;
    Window root_;
    Visual* visual_;
    int depth_;
    const Window_Colours* colours_;
    bool drawable_;
    const Settings& settings_;
    const Hack_Options& options_;
    Error_Trap& trap_;
    Stop_Signals& signals_;
    std::optional<Gc> gc_;
    Clock_Monotonic clock_;
    Saver_Run run_;
    int status_ = 0;
    Atom delete_window_;
    const Measuring& measuring_;
    Colour background_;

    std::int32_t width_, height_;                       // of the window
    std::int32_t wanted_width_ = 0, wanted_height_ = 0; // from the latest ConfigureNotify
    std::unique_ptr<Shown_Image> image_;
    std::optional<Raster> raster_;
    Pixel_Box exposed_{};
    bool ended_ = false;
    bool short_of_memory_ = false; // the last picture could not be had
    // Unmapped or fully covered: nothing is drawn, and the loop waits for
    // events alone, until the window is seen again.
    bool unmapped_, obscured_ = false;

    Fps_Meter fps_;
    Font_Ptr fps_font_;
    int fps_ascent_ = 10, fps_descent_ = 3;
};

// A new picture at the size of the window that can be seen, the background all
// over, and a field set up for it, as a saver started afresh would have. When
// its memory cannot be had, the window shows the background alone, after one
// line that says so (not again until a picture was had).
void Hack::start_field() {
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
                                   measuring_.try_shared, error);
        if (image_) {
            raster_.emplace(image_->view());
            raster_->fill(background_);
            const auto fw = static_cast<std::int16_t>(w), fh = static_cast<std::int16_t>(h);
            // The run's one field, added once (a field whose start ran short of
            // memory is there too, and starts again here).
            if (run_.field_count() > 0)
                run_.restart_field(0, *this, fw, fh);
            else
                run_.add_field(*this, fw, fh);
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
    if (measuring_.warm_frames > 0 && !measuring_.frame_log.empty()) write_log();
    show(raster_->take_changed());
    clear_beyond_picture({0, 0, width_, height_});
}

// The window's size within the screen's: no more of a window can be seen at
// once, and the field's coordinates are 16-bit.
void Hack::picture_size(std::int32_t& width, std::int32_t& height) const {
    Window root = None;
    int x = 0, y = 0;
    unsigned screen_width = Max_Field_Side, screen_height = Max_Field_Side, border = 0, depth = 0;
    XGetGeometry(display_, root_, &root, &x, &y, &screen_width, &screen_height, &border, &depth);
    width = std::min({width_, static_cast<std::int32_t>(screen_width), Max_Field_Side});
    height = std::min({height_, static_cast<std::int32_t>(screen_height), Max_Field_Side});
}

// The background over the box, where there is no picture to show.
void Hack::clear(const Pixel_Box& box) {
    if (!gc_ || box.empty()) return;
    XSetForeground(display_, gc_->get(), colours_->pixel(background_));
    XFillRectangle(display_, target_.window, gc_->get(), box.left, box.top,
                   static_cast<unsigned>(box.right - box.left),
                   static_cast<unsigned>(box.bottom - box.top));
    XSetForeground(display_, gc_->get(), colours_->pixel(0xFFFFFF)); // the frame rate's
}

// The background over the part of the box that the picture does not cover (a
// window larger than the screen).
void Hack::clear_beyond_picture(const Pixel_Box& box) {
    const std::int32_t w = raster_->width(), h = raster_->height();
    clear({std::max(box.left, w), box.top, box.right, box.bottom});
    clear({box.left, std::max(box.top, h), std::min(box.right, w), box.bottom});
}

// Copies the box of the picture to the window (none for an empty box), then the
// frame rate over it when it is shown.
void Hack::show(const Pixel_Box& box) {
    image_->push(target_.window, gc_->get(), box);
    if (options_.show_fps) show_fps();
}

// The frame rate where hacks show theirs, in the bottom left corner (of the
// picture: a window larger than the screen has its bottom out of sight),
// white on a black box of its own so that it reads over any rings.
void Hack::show_fps() {
    if (fps_.length() == 0) return;
    XDrawImageString(display_, target_.window, gc_->get(), 8, raster_->height() - 8 - fps_descent_,
                     fps_.text(), fps_.length());
}

// A font large enough to read on a big screen (the server's default one is
// small), else the default.
void Hack::start_fps() {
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

void Hack::handle(const XEvent& e) {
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
bool Hack::let_events_run() {
    while (!ended_ && XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        handle(e);
    }
    if (const int code = trap_.error()) {
        // The window went away under us: as quiet an end as its DestroyNotify.
        if (code == BadWindow || code == BadDrawable) return false;
        char text[128];
        XGetErrorText(display_, code, text, sizeof text);
        status_ = fail(1, std::string("X error: ") + text);
        return false;
    }
    if (ended_ || signals_.received()) return false;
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

void Hack::wait(std::int64_t timeout_ns) {
    // Flushing may read events into Xlib's queue, where poll() cannot see them.
    if (XPending(display_) > 0) return;
    pollfd waits[2] = {{ConnectionNumber(display_), POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
    poll(waits, 2, timeout_ns < 0 ? -1 : static_cast<int>(whole_ms_up(timeout_ns)));
}

void Hack::present() {
    if (options_.show_fps) fps_.frame(clock_.now_ns());
    const Pixel_Box changed = raster_->take_changed();
    show(measuring_.whole_push ? Pixel_Box{0, 0, raster_->width(), raster_->height()} : changed);
}

int Hack::run() {
    if (gc_) {
        XSetForeground(display_, gc_->get(), colours_->pixel(0xFFFFFF));
        XSetBackground(display_, gc_->get(), colours_->pixel(0x000000));
        if (options_.show_fps) start_fps();
    }
    start_field();
    // The events that came before the first frame (a size, a covered window).
    if (let_events_run()) run_.run(*this);
    return status_;
}

void Hack::write_log() const {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(measuring_.frame_log.c_str(), "w"),
                                            std::fclose);
    if (!f) return;
    const std::string text = frame_log_text(run_.stats()) +
                             log_line("push", !image_            ? "none"
                                              : image_->shared() ? "shm"
                                                                 : "put") +
                             log_line("size", {width_, height_});
    std::fputs(text.c_str(), f.get());
}

// The window to draw on, checked to exist; a message when there is none.
std::optional<Target> find_target(Display* display, const Hack_Options& options, Atom delete_window,
                                  std::string& error) {
    switch (options.target) {
    case Hack_Target::Own_Window:
        return Target{make_own_window(display, options, delete_window), true};
    case Hack_Target::Window_Id:
        return Target{options.window_id, false};
    case Hack_Target::Root: {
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

// One line for each value typed wrong; on a window of its own the first of
// them ends the program instead. False when it is to end.
bool report(const std::vector<Hack_Problem>& problems, const Hack_Options& options) {
    if (problems.empty()) return true;
    if (!hack_values_lenient(options)) {
        fail(Usage_Status, problems.front().message);
        return false;
    }
    for (const Hack_Problem& p : problems)
        std::fprintf(stderr, "spirelle: warning: %s\n", hack_warning(p).c_str());
    return true;
}

// Adds the program to the list of ~/.xscreensaver (made when missing), keeping
// every line there; a program listed already changes nothing.
int add_to_xscreensaver() {
    const std::string home = environment("HOME");
    if (home.empty() || home.front() != '/') return fail(1, "HOME is not set to a folder");
    const std::string path = home + "/.xscreensaver";
    std::string text, error;
    if (!read_home_file(path, text, error)) return fail(1, error);
    const std::optional<std::string> listed = xscreensaver_with(text, Xscreensaver_Command);
    if (!listed) {
        std::printf("spirelle: %s lists spirelle already; nothing changed\n", path.c_str());
        return 0;
    }
    if (!replace_home_file(path, *listed, error)) return fail(1, error);
    std::printf("spirelle: added '%s' to the programs of %s\n",
                std::string(Xscreensaver_Command).c_str(), path.c_str());
    return 0;
}

std::uint64_t wall_clock_ns() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(t.tv_nsec);
}

int run_program(int argc, char** argv) {
    Hack_Parse parsed = parse_hack_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) return fail(Usage_Status, parsed.error);
    Hack_Options& options = parsed.options;
    if (options.help) {
        std::fputs(hack_usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts(hack_version().c_str());
        return 0;
    }
    if (options.add_to_xscreensaver) return add_to_xscreensaver();
    resolve_hack_target(options, environment("XSCREENSAVER_WINDOW"));
    if (wayland_chosen(options, environment("XSCREENSAVER_WINDOW"), environment("WAYLAND_DISPLAY")))
        return wayland::run_wayland(options, parsed.problems);
    if (options.background_way)
        return fail(Usage_Status, "--background alone (the live background) is for Wayland: "
                                  "give it a colour on X11");
    if (!report(parsed.problems, options)) return Usage_Status;

    Stop_Signals signals; // from here on, SIGTERM and SIGINT end the program quietly
    if (!signals.ok()) return fail(1, "cannot wait for signals");

    Display_Ptr display(XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str()));
    if (!display) {
        const std::string name = options.display.empty() ? environment("DISPLAY") : options.display;
        return fail(Usage_Status, name.empty() ? "no display: DISPLAY is not set"
                                               : "cannot open the display '" + name + "'");
    }
    XSetIOErrorHandler(display_lost);
    Display* d = display.get();

    const std::string settings_path =
        options.read_settings_file
            ? hack_settings_path(environment("XDG_CONFIG_HOME"), environment("HOME"))
            : std::string();
    if (!settings_path.empty())
        if (const auto warning = settings_file_warning(settings_path))
            std::fprintf(stderr, "spirelle: warning: %s\n", warning->c_str());
    Settings settings = Load_Settings({settings_path, {}});
    const std::vector<Hack_Problem> colour_problems = apply_hack_options(
        settings, options, [d](const std::string& name) { return lookup_colour(d, name); });
    if (!report(colour_problems, options)) return Usage_Status;

    Error_Trap trap(d);
    const Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    std::string error;
    const std::optional<Target> target = find_target(d, options, delete_window, error);
    if (!target) return fail(Usage_Status, error);
    std::optional<Own_Window> own;
    if (target->own) own.emplace(d, target->window);

    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, target->window, &attributes) || trap.synced_error() != 0)
        return fail(Usage_Status, "no window " + hex_id(target->window));
    // Not our window: only what it shows, its size and whether it is seen, never its input.
    if (!target->own)
        XSelectInput(d, target->window, ExposureMask | StructureNotifyMask | VisibilityChangeMask);
    if (trap.synced_error() != 0) return fail(Usage_Status, "no window " + hex_id(target->window));

    // What the window can show: a message for each way it cannot, and then the
    // program waits for its end as usual, as a screen saver's daemon expects.
    std::unique_ptr<Window_Colours> colours;
    bool drawable = false;
    if (attributes.c_class == InputOnly) {
        say("the window " + hex_id(target->window) +
            " is InputOnly: it takes input but cannot show anything, so nothing is drawn");
    } else {
        colours = Window_Colours::make(d, attributes, shown_colours(settings), error);
        if (colours) drawable = colours->drawable(error);
        if (!drawable) say(error);
    }

    const Measuring measuring = Measuring::from_environment();
    Hack hack(
        d, *target, attributes, colours.get(), drawable, settings, options, trap, signals,
        measuring,
        hack_random_state(options, wall_clock_ns(), static_cast<std::uint32_t>(target->window)));
    const int status = hack.run();
    if (!measuring.frame_log.empty()) hack.write_log();
    if (signals.received()) {
        // A stop waits on the server for nothing: it may be what does not answer.
        // Everything of ours on it goes with the connection, and the shared
        // memory is already marked for removal.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace

} // namespace spirelle::x11

int main(int argc, char** argv) { return spirelle::x11::run_program(argc, argv); }
