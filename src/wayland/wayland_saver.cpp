/*
 * Runs the saver on a Wayland compositor, as an overlay on the outputs, as their background, or in
 * a window of its own. run_wayland picks the way, merges settings and options, and hands over to
 * Wayland::run, whose loop lays out surfaces, draws due frames, then sleeps in poll on the
 * compositor's socket and the stop signals. Listeners turn compositor events into changes of the
 * Wayland object's state; a View that gets its size calls view_sized, which can start a Field_Run
 * for it. Runs point at views without owning them, so a run goes before its surface.
 */
#include "wayland/wayland_saver.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/colour.h"
#include "platform/posix/clock_posix.h"
#include "platform/posix/stop_signals.h"
#include "saver/frame_pacer.h"
#include "saver/geometry.h"
#include "saver/saver_run.h"
#include "settings/settings.h"
#include "viewporter-client-protocol.h"
#include "wayland/layer_shell.h"
#include "wayland/surface_view.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace spirelle::wayland {

namespace {

constexpr int Usage_Status = 2;

// Linux input codes of the keys a window of its own takes.
constexpr std::uint32_t Key_Esc = 1, Key_Q = 16, Key_F = 33, Key_F11 = 87;

void say(const std::string& message) { std::fprintf(stderr, "spirelle: %s\n", message.c_str()); }

// An unset variable and an empty one look the same to the callers; getenv's null must not reach
// the std::string constructor.
std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Nanoseconds since the epoch: 2 s and 5 ns give 2000000005. It feeds the random start, while the
// frames are paced by the monotonic clock_.
std::uint64_t wall_clock_ns() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(t.tv_nsec);
}

// A colour name from X's colour database when it is installed (there is no X
// server to ask): case and blanks do not count, as X looks names up.
std::optional<Colour> database_colour(const std::string& name) {
    // Applied to both the wanted name and the file's, so "Light Gray" and "lightgray" meet as
    // "lightgray". The cast to unsigned char is needed because tolower is undefined for negative
    // values.
    const auto plain = [](std::string_view text) {
        std::string out;
        for (const char c : text)
            if (c != ' ' && c != '\t') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string wanted = plain(name);
    for (const char* path : {"/usr/share/X11/rgb.txt", "/etc/X11/rgb.txt"}) {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            unsigned r = 0, g = 0, b = 0;
            // Set by %n to the offset where the name begins, after the numbers and the blanks
            // behind them: 13 for "255 250 250", two tabs and "snow". sscanf does not count %n, so
            // 3 means that the three numbers were read.
            int used = 0;
            if (line.empty() || line[0] == '!' ||
                std::sscanf(line.c_str(), " %u %u %u %n", &r, &g, &b, &used) != 3)
                continue;
            // The rest of the line is the name, inner blanks included. A Colour holds red in its
            // low byte, so 255 250 250 becomes 0xFAFAFF.
            if (plain(std::string_view(line).substr(static_cast<std::size_t>(used))) == wanted)
                return static_cast<Colour>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
        }
    }
    // A file that does not open yields no lines, so the loop simply moves on to the next path; a
    // name found in neither ends here.
    return std::nullopt;
}

// Hidden switches for measuring and the tests, as on X11: SPIRELLE_WARM_FRAMES,
// SPIRELLE_FRAME_LOG; SPIRELLE_WAYLAND_FAULT=scale asks for a buffer scale of
// 0 at the first frame, which a compositor answers with a protocol error.
struct Measuring {
    std::int64_t warm_frames = switch_count(environment("SPIRELLE_WARM_FRAMES"));
    std::string frame_log = environment("SPIRELLE_FRAME_LOG");
    bool scale_fault = environment("SPIRELLE_WAYLAND_FAULT") == "scale";
};

// Decides which shell the surfaces need, what input does and how strictly bad options are taken:
// any key press ends the Saver, Background ignores input, and Window takes a few keys of its own.
enum class Way { Saver, Background, Window };

const char* way_name(Way way) {
    return way == Way::Saver ? "saver" : way == Way::Background ? "background" : "window";
}

// What the compositor has told of one output. The listeners fill it piece by piece, and relayout()
// and primary() pass it over until done is set. They hold its address, so it lives behind a
// unique_ptr and stays put when outputs_ grows.
struct Output {
    std::uint32_t global = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    std::uint32_t index = 0; // the order it came in, for its seed
    std::string name;
    int scale = 1;
    std::int32_t x = 0, y = 0, logical_width = 0, logical_height = 0; // from xdg_output
    std::int32_t mode_width = 0, mode_height = 0;
    bool done = false;

    // The xdg object was made from the wl_output and goes before it. Either may be null, since xdg
    // is there only if the compositor offers its manager.
    ~Output() {
        if (xdg) zxdg_output_v1_destroy(xdg);
        if (output) wl_output_release(output);
    }
    // Logical size: xdg_output's, else the mode's over the scale.
    std::int32_t width() const {
        // A mode of 3840 at scale 2 counts as 1920 when no logical width has come. The max keeps a
        // scale of 0 from dividing by zero.
        return logical_width > 0 ? logical_width : mode_width / std::max(scale, 1);
    }
    std::int32_t height() const {
        return logical_height > 0 ? logical_height : mode_height / std::max(scale, 1);
    }
};

// One field across several outputs: each output's surface shows its part, the
// field's circles shifted by that part's place in the layout.
class Across_Target final : public Frame_Target, Surface {
  public:
    // The view is borrowed from Wayland's views_. The offsets are in buffer pixels, already
    // multiplied by the scale, because circle() compares them with boxes in pixels.
    struct Part {
        View* view;
        std::int32_t left, top; // of the part in the field
    };
    std::vector<Part> parts;

    Surface& surface() override { return *this; }
    void circle(float x, float y, float r, Colour colour) override {
        // The box is worked out once in the field's coordinates and then shifted for each part, so
        // that a circle across a seam lines up on both sides.
        const Pixel_Box box = circle_box(x, y, r);
        if (box.empty()) return;
        for (const Part& p : parts) {
            // With a part at left 1920, a box from 1900 to 1960 becomes -20 to 40 there and is
            // drawn. The part at left 0, 1920 wide, draws it too, as 1900 lies inside.
            const Pixel_Box b{box.left - p.left, box.top - p.top, box.right - p.left,
                              box.bottom - p.top};
            if (b.right <= 0 || b.bottom <= 0 || b.left >= p.view->width() ||
                b.top >= p.view->height())
                continue;
            p.view->raster().outline(b, colour);
        }
    }
    void present() override {
        for (const Part& p : parts)
            p.view->present();
    }
    // One part that cannot take a frame holds back the whole field, so the parts stay on the same
    // frame and the slowest output sets the speed.
    bool busy() const override {
        return std::any_of(parts.begin(), parts.end(),
                           [](const Part& p) { return p.view->busy(); });
    }
};

// A run of the saver over one target, paced here by its own clock: a frame
// when the pacer's time has come and the target can take one.
struct Field_Run {
    // The field is added here, with a size that then stays fixed. A surface that changes size
    // therefore gets a new Field_Run instead of a changed one.
    Field_Run(const Settings& settings, Clock& clock, const Run_Options& options,
              Frame_Target& on, std::int16_t width, std::int16_t height)
        : run(settings, clock, options), pacer(clock, options.period), target(&on) {
        run.add_field(on, width, height);
    }
    Saver_Run run;
    Frame_Pacer pacer;
    // Not owned: it is one of views_ or across_, and drop_runs_on() also finds the runs to remove
    // by this address.
    Frame_Target* target;
    std::string where;
    long long frames = 0;
};

// Holds the connection, the outputs, their surfaces and the runs. The options, settings and
// signals are references to the caller's objects, which have to outlive it. Events only change
// state here; the loop in run() acts on layout_dirty_ and ended_.
class Wayland final : public View_Owner {
  public:
    // A window has one surface, so the settings' layout does not apply to it and Each is taken.
    // The background is the third ring colour, used to fill every view.
    Wayland(const Hack_Options& options, const Settings& settings, Way way,
            posix::Stop_Signals& signals)
        : options_(options), settings_(settings), way_(way), signals_(signals),
          layout_(way == Way::Window ? Monitor_Layout::Each
                                     : monitor_layout(settings.Monitor_Layout)),
          background_(drawn_colour(settings.Ring_Color[2])),
          period_(hack_frame_period(options, settings)) {}
    ~Wayland() override;

    // The exit status once the program is to end.
    int run();

    // The compositor's events.
    void global(std::uint32_t name, const char* interface, std::uint32_t version);
    void global_removed(std::uint32_t name);
    void capabilities(std::uint32_t caps);
    void output_changed() { layout_dirty_ = true; }
    void pointer_entered(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    void pointer_left() { pointer_surface_ = nullptr; }
    void pointer_moved(wl_fixed_t x, wl_fixed_t y);
    void key(std::uint32_t code, std::uint32_t state);
    void end_by_input() {
        if (way_ == Way::Saver) ended_ = true;
    }
    void ping(xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }

  private:
    void view_sized(View& view) override;
    void view_closed(View& view) override;
    int output_scale(wl_output* output) override;

    std::string connect();
    bool connection_lost();
    void relayout();
    void clear_all();
    void start_field(View& view);
    void start_across();
    void drop_runs_on(const View& view);
    Output* output_of(wl_output* output);
    Output* primary();
    std::uint32_t random_state(std::uint32_t index, const std::string& name) const;
    std::int64_t draw_due();
    void write_log() const;

    const Hack_Options& options_;
    const Settings& settings_;
    Way way_;
    posix::Stop_Signals& signals_;
    Monitor_Layout layout_;
    Colour background_;
    Frame_Period period_;
    Measuring measuring_;
    posix::Clock_Monotonic clock_;
    // Read once, so a field started again after a change of size hands the same time to
    // hack_random_state as the first one did.
    std::uint64_t start_ns_ = wall_clock_ns();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    Globals globals_;
    zxdg_output_manager_v1* xdg_outputs_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_touch* touch_ = nullptr;
    wl_surface* pointer_surface_ = nullptr;

    std::vector<std::unique_ptr<Output>> outputs_;
    std::uint32_t outputs_seen_ = 0;
    std::vector<std::unique_ptr<Field_Run>> runs_; // before the surfaces they draw on
    std::unique_ptr<Across_Target> across_;
    std::vector<std::unique_ptr<View>> views_;
    bool layout_dirty_ = true;
    bool ended_ = false;
    int status_ = 0;
    bool warm_logged_ = false;
    bool faulted_ = false;
    std::vector<std::string> short_views_; // already told they show the background alone

    // The movement test: the first position anchors, and only a move that
    // changes both coordinates from it ends the saver.
    bool mouse_set_ = false;
    float mouse_x_ = 0, mouse_y_ = 0;
};

// The listeners get their object back as an untyped pointer. Those that use of() must be added
// with the Wayland object as data, those that use output_data() with an Output; the cast cannot
// notice a mix-up.
Wayland& of(void* data) { return *static_cast<Wayland*>(data); }
Output& output_data(void* data) { return *static_cast<Output*>(data); }

// ---- the listeners (every event of the versions bound)

const wl_registry_listener Registry_Listener = {
    [](void* data, wl_registry*, std::uint32_t name, const char* interface,
       std::uint32_t version) { of(data).global(name, interface, version); },
    [](void* data, wl_registry*, std::uint32_t name) { of(data).global_removed(name); },
};

// A compositor may take a client that leaves pings unanswered for one that hangs, so the pong goes
// out whenever events are dispatched.
const xdg_wm_base_listener Wm_Base_Listener = {
    [](void* data, xdg_wm_base* base, std::uint32_t serial) { of(data).ping(base, serial); },
};

const wl_output_listener Output_Listener = {
    // geometry, mode, done, scale, name, description
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
       const char*, const char*, std::int32_t) {},
    [](void* data, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h,
       std::int32_t) {
        // A compositor may list modes that are not in use; taking them would give a wrong size
        // where no logical size is known.
        if (flags & WL_OUTPUT_MODE_CURRENT) {
            output_data(data).mode_width = w;
            output_data(data).mode_height = h;
        }
    },
    [](void* data, wl_output*) { output_data(data).done = true; },
    [](void* data, wl_output*, std::int32_t scale) { output_data(data).scale = scale; },
    [](void* data, wl_output*, const char* name) {
        // Fills the name only while it is empty, whereas the name event of xdg_output below
        // overwrites it. Whatever the order of the two events, a name from xdg_output stands.
        if (output_data(data).name.empty()) output_data(data).name = name;
    },
    [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener Xdg_Output_Listener = {
    [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        output_data(data).x = x;
        output_data(data).y = y;
    },
    [](void* data, zxdg_output_v1*, std::int32_t w, std::int32_t h) {
        output_data(data).logical_width = w;
        output_data(data).logical_height = h;
    },
    [](void*, zxdg_output_v1*) {},
    [](void* data, zxdg_output_v1*, const char* name) { output_data(data).name = name; },
    [](void*, zxdg_output_v1*, const char*) {},
};

const wl_seat_listener Seat_Listener = {
    [](void* data, wl_seat*, std::uint32_t caps) { of(data).capabilities(caps); },
    [](void*, wl_seat*, const char*) {},
};

// The slots are found by the event's number, and libwayland aborts on an event whose slot is null,
// so events of no interest have empty functions. Binding wl_seat at a higher version would need
// slots for the events it adds.
const wl_pointer_listener Pointer_Listener = {
    [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
       wl_fixed_t y) { of(data).pointer_entered(serial, surface, x, y); },
    [](void* data, wl_pointer*, std::uint32_t, wl_surface*) { of(data).pointer_left(); },
    [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        of(data).pointer_moved(x, y);
    },
    [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
       std::uint32_t state) {
        // Only the press counts, not the release: letting go of a button that was held when the
        // saver came up does not end it. Scrolling, in the empty handlers below, does not either.
        if (state == WL_POINTER_BUTTON_STATE_PRESSED) of(data).end_by_input();
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

// The keymap comes with a file descriptor that belongs to the receiver, so it is closed even
// though it is not read. The enter event's list of keys already held down is ignored, so a held
// key does not count as a new press.
const wl_keyboard_listener Keyboard_Listener = {
    // The keymap is not needed: the keys a window takes are read by their codes.
    [](void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
       std::uint32_t state) { of(data).key(key, state); },
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
       std::uint32_t) {},
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

// A finger put down is enough to end the saver; there is no movement test as for the pointer.
const wl_touch_listener Touch_Listener = {
    [](void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface*, std::int32_t,
       wl_fixed_t, wl_fixed_t) { of(data).end_by_input(); },
    [](void*, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t) {},
    [](void*, wl_touch*, std::uint32_t, std::int32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_touch*) {},
    [](void*, wl_touch*) {},
    [](void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_touch*, std::int32_t, wl_fixed_t) {},
};

// Binding above the offered version is a protocol error, and binding above the wanted one could
// bring events without a handler. Offered 6 and wanted 4 gives 4; offered 3 gives 3.
template <typename T> T* bind(wl_registry* registry, std::uint32_t name, const wl_interface* i,
                              std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, i, std::min(offered, wanted)));
}

// ---- the program

Wayland::~Wayland() {
    // Done by hand because the members would go only after this body, when the connection is
    // already closed, and in reverse order, views_ before runs_. The runs go first, then the
    // shared target with its pointers to views, then the surfaces and outputs, and last the
    // globals and the display.
    runs_.clear();
    across_.reset();
    views_.clear();
    outputs_.clear();
    if (pointer_) wl_pointer_release(pointer_);
    if (keyboard_) wl_keyboard_release(keyboard_);
    if (touch_) wl_touch_release(touch_);
    if (seat_) wl_seat_release(seat_);
    if (xdg_outputs_) zxdg_output_manager_v1_destroy(xdg_outputs_);
    if (globals_.viewporter) wp_viewporter_destroy(globals_.viewporter);
    if (globals_.wm_base) xdg_wm_base_destroy(globals_.wm_base);
    if (globals_.layer_shell) zwlr_layer_shell_v1_destroy(globals_.layer_shell);
    if (globals_.shm) wl_shm_destroy(globals_.shm);
    if (globals_.compositor) wl_compositor_destroy(globals_.compositor);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
}

// Called for each global the registry announces, during connect() and at any later dispatch.
// Globals come in no fixed order, which is why outputs and the xdg_output manager are joined in
// both branches below.
void Wayland::global(std::uint32_t name, const char* interface, std::uint32_t version) {
    const std::string_view i = interface;
    if (i == wl_compositor_interface.name) {
        globals_.compositor =
            bind<wl_compositor>(registry_, name, &wl_compositor_interface, version, 4);
    } else if (i == wl_shm_interface.name) {
        globals_.shm = bind<wl_shm>(registry_, name, &wl_shm_interface, version, 1);
    } else if (i == zwlr_layer_shell_v1_interface.name) {
        globals_.layer_shell =
            bind<zwlr_layer_shell_v1>(registry_, name, &zwlr_layer_shell_v1_interface, version, 2);
    } else if (i == xdg_wm_base_interface.name) {
        globals_.wm_base = bind<xdg_wm_base>(registry_, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(globals_.wm_base, &Wm_Base_Listener, this);
    } else if (i == wp_viewporter_interface.name) {
        globals_.viewporter =
            bind<wp_viewporter>(registry_, name, &wp_viewporter_interface, version, 1);
    } else if (i == zxdg_output_manager_v1_interface.name) {
        xdg_outputs_ = bind<zxdg_output_manager_v1>(registry_, name,
                                                    &zxdg_output_manager_v1_interface, version, 3);
        // Outputs announced before the manager get their xdg object here; those that come after it
        // get theirs in the wl_output branch.
        for (auto& o : outputs_)
            if (!o->xdg) {
                o->xdg = zxdg_output_manager_v1_get_xdg_output(xdg_outputs_, o->output);
                zxdg_output_v1_add_listener(o->xdg, &Xdg_Output_Listener, o.get());
            }
    } else if (i == wl_seat_interface.name && !seat_) {
        // The first seat is kept and further ones are passed over, since there is a single
        // pointer_, keyboard_ and touch_ to hold.
        seat_ = bind<wl_seat>(registry_, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(seat_, &Seat_Listener, this);
    } else if (i == wl_output_interface.name) {
        auto o = std::make_unique<Output>();
        o->global = name;
        // The counter does not go back when an output leaves. One that is unplugged and comes back
        // gets a new number, and with --seed a new start.
        o->index = outputs_seen_++;
        o->output = bind<wl_output>(registry_, name, &wl_output_interface, version, 4);
        wl_output_add_listener(o->output, &Output_Listener, o.get());
        if (xdg_outputs_) {
            o->xdg = zxdg_output_manager_v1_get_xdg_output(xdg_outputs_, o->output);
            zxdg_output_v1_add_listener(o->xdg, &Xdg_Output_Listener, o.get());
        }
        outputs_.push_back(std::move(o));
        layout_dirty_ = true;
    }
}

void Wayland::global_removed(std::uint32_t name) {
    // The registry names globals of every kind by number; a number that is not one of the outputs
    // is ignored.
    const auto gone = std::find_if(outputs_.begin(), outputs_.end(),
                                   [name](const auto& o) { return o->global == name; });
    if (gone == outputs_.end()) return;
    // Its surface and the runs on it go first.
    for (auto& v : views_)
        if (v->output() == (*gone)->output) drop_runs_on(*v);
    std::erase_if(views_, [&](const auto& v) { return v->output() == (*gone)->output; });
    outputs_.erase(gone);
    layout_dirty_ = true;
}

// The event carries the whole set of devices, not a change, so each bit is compared with what is
// held. Going from 3 to 5 keeps the pointer, releases the keyboard and gets the touch device. A
// device already held is not requested twice.
void Wayland::capabilities(std::uint32_t caps) {
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
    const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool touch = caps & WL_SEAT_CAPABILITY_TOUCH;
    if (pointer && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &Pointer_Listener, this);
    } else if (!pointer && pointer_) {
        wl_pointer_release(pointer_);
        pointer_ = nullptr;
    }
    if (keyboard && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &Keyboard_Listener, this);
    } else if (!keyboard && keyboard_) {
        wl_keyboard_release(keyboard_);
        keyboard_ = nullptr;
    }
    if (touch && !touch_) {
        touch_ = wl_seat_get_touch(seat_);
        wl_touch_add_listener(touch_, &Touch_Listener, this);
    } else if (!touch && touch_) {
        wl_touch_release(touch_);
        touch_ = nullptr;
    }
}

void Wayland::pointer_entered(std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                              wl_fixed_t y) {
    // Motion events do not name their surface, so it is remembered here for pointer_moved() to
    // find the output.
    pointer_surface_ = surface;
    // A null surface hides the pointer. The serial has to be the one of this enter event, or the
    // compositor ignores the request.
    if (way_ == Way::Saver) wl_pointer_set_cursor(pointer_, serial, nullptr, 0, 0);
    // Entering counts as a position too: the first entry sets the anchor, and a later one on
    // another output is tested against it.
    pointer_moved(x, y);
}

// In the layout's logical coordinates, so that a move from one output to
// another is a move like any other.
void Wayland::pointer_moved(wl_fixed_t sx, wl_fixed_t sy) {
    if (way_ != Way::Saver) return;
    // Wayland gives positions in 1/256 units relative to the surface. Adding the output's origin
    // makes 10 on an output at x 1920 into 1930.
    float x = static_cast<float>(wl_fixed_to_double(sx));
    float y = static_cast<float>(wl_fixed_to_double(sy));
    for (const auto& v : views_)
        if (v->surface_handle() == pointer_surface_)
            if (const Output* o = output_of(v->output())) {
                x += static_cast<float>(o->x);
                y += static_cast<float>(o->y);
            }
    if (!mouse_set_) {
        mouse_set_ = true;
        mouse_x_ = x;
        mouse_y_ = y;
        return;
    }
    // The anchor stays where it was first set. From (100, 100) a move to (300, 100) goes on, and a
    // further one to (300, 101) ends the saver.
    if (x != mouse_x_ && y != mouse_y_) ended_ = true;
}

void Wayland::key(std::uint32_t code, std::uint32_t state) {
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    // Any key ends the saver. The background falls out at the next line, so the codes below are
    // read for a window alone.
    if (way_ == Way::Saver) ended_ = true;
    if (way_ != Way::Window) return;
    if (code == Key_Esc || code == Key_Q) ended_ = true;
    if ((code == Key_F || code == Key_F11) && !views_.empty()) views_.front()->toggle_fullscreen();
}

int Wayland::output_scale(wl_output* output) {
    const Output* o = output_of(output);
    return o ? o->scale : 1;
}

Output* Wayland::output_of(wl_output* output) {
    for (auto& o : outputs_)
        if (o->output == output) return o.get();
    return nullptr;
}

// The output named by --output, else the first one that came.
Output* Wayland::primary() {
    // A name that matches no finished output is no error: the search falls through to the first
    // output whose events are complete.
    for (auto& o : outputs_)
        if (o->done && !options_.output.empty() && o->name == options_.output) return o.get();
    for (auto& o : outputs_)
        if (o->done) return o.get();
    return nullptr;
}

// --seed N: the first output N, each one after it the next number. Without
// it, the saver and the background take the time and the output's name,
// so that each start and each output differ; a window the fixed start.
std::uint32_t Wayland::random_state(std::uint32_t index, const std::string& name) const {
    // A copy, so that the shifted seed and the root flag reach hack_random_state without changing
    // the options that the other fields read.
    Hack_Options o = options_;
    // With --seed 7 the output of index 2 gets 9. The addition is made before any hashing, so
    // numbered seeds stay predictable.
    if (o.seed) o.seed = *o.seed + index;
    if (way_ != Way::Window) o.root = true;
    // Folds the name into 32 bits, byte by byte, with unsigned arithmetic that wraps. The index is
    // mixed in at the end, so two outputs with equal names still pass different values.
    std::uint32_t h = 2166136261u;
    for (const char c : name)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return hack_random_state(o, start_ns_, h ^ index);
}

void Wayland::drop_runs_on(const View& view) {
    // A run over several outputs goes as soon as one of its parts is the view, since it would
    // otherwise draw through that pointer. The target across_ itself stays until start_across() or
    // clear_all() resets it.
    std::erase_if(runs_, [&](const auto& r) {
        if (r->target == &view) return true;
        return across_ && r->target == across_.get() &&
               std::any_of(across_->parts.begin(), across_->parts.end(),
                           [&](const auto& p) { return p.view == &view; });
    });
}

void Wayland::clear_all() {
    // The order matters: runs point at the shared target or at views, and the shared target points
    // at views, so each goes before what it uses.
    runs_.clear();
    across_.reset();
    views_.clear();
}

// The surfaces the outputs need now: a window of its own once; else one a
// shown output, made afresh for every output when the field is one across
// them or the primary's.
void Wayland::relayout() {
    // Cleared first, so that a request made while the surfaces are being built stands for the next
    // turn of the loop.
    layout_dirty_ = false;
    if (way_ == Way::Window) {
        if (views_.empty())
            views_.push_back(std::make_unique<View>(
                globals_, *this, Role::Window, nullptr, 1,
                View::Size{options_.width, options_.height}, background_, "Spirelle"));
        return;
    }
    const bool every = layout_ == Monitor_Layout::Each;
    // A change of outputs can move the bounding box or the primary, so these layouts start over.
    // With Each, a surface that exists is kept and its field runs on.
    if (!every) clear_all();
    for (auto& o : outputs_) {
        if (!o->done) continue;
        const bool has = std::any_of(views_.begin(), views_.end(),
                                     [&](const auto& v) { return v->output() == o->output; });
        if (has) continue;
        // Across needs one pixel grid for all parts, so the smallest scale is taken for every
        // surface: outputs at 2 and 1 both get 1.
        int scale = o->scale;
        if (layout_ == Monitor_Layout::Across)
            for (auto& other : outputs_)
                if (other->done) scale = std::min(scale, other->scale);
        // Making the view starts no field; that waits for view_sized(), when its size is known.
        views_.push_back(std::make_unique<View>(
            globals_, *this, way_ == Way::Saver ? Role::Overlay : Role::Background, o->output,
            scale, View::Size{}, background_, "Spirelle"));
    }
    // A scale that changed makes the pictures afresh.
    if (every)
        for (auto& v : views_)
            if (const Output* o = output_of(v->output())) v->set_scale(o->scale);
}

Run_Options run_options_for(const Hack_Options& options, Frame_Period period,
                            std::int64_t warm_frames, std::uint32_t random) {
    // Each run gets a generator of its own from the given start, so the fields on different
    // outputs do not take turns at one.
    return Run_Options{.period = period,
                       .frame_limit = options.frames,
                       .warm_frames = warm_frames,
                       .random = Random{random}};
}

void Wayland::view_sized(View& view) {
    // The run on this view was made for the old size, so it goes before anything is decided about
    // the new one. Every way out below leaves the view either with a new run or showing the
    // background.
    drop_runs_on(view);
    if (view.short_of_memory()) {
        const Output* o = output_of(view.output());
        const std::string where = o ? o->name : "the window";
        // Told once for each place, however often the size is announced. The entry is taken out
        // again when the memory suffices, so a later shortage is told anew.
        if (std::find(short_views_.begin(), short_views_.end(), where) == short_views_.end()) {
            say(view.memory_error() + "; " + (o ? "the output " + where : where) +
                " shows the background alone");
            short_views_.push_back(where);
        }
        return;
    }
    const Output* o = output_of(view.output());
    std::erase(short_views_, o ? o->name : "the window");
    if (layout_ == Monitor_Layout::Across) {
        start_across();
        return;
    }
    if (layout_ == Monitor_Layout::Primary && o && o != primary()) {
        // An output beside the primary gets this one picture and no run, so nothing draws on it
        // again until it changes size or is made afresh.
        view.raster(); // the background the pictures were filled with
        view.present();
        return;
    }
    start_field(view);
}

void Wayland::start_field(View& view) {
    // Null for a window, which then takes index 0 and the name "window" in the log. With --seed 7
    // the output of index 1 starts from 8 under Each, but from 7 when it is the primary under
    // Primary.
    const Output* o = output_of(view.output());
    // The primary's field alone takes the first seed.
    const std::uint32_t index = o && layout_ == Monitor_Layout::Each ? o->index : 0;
    auto run = std::make_unique<Field_Run>(
        settings_, clock_,
        run_options_for(options_, period_, measuring_.warm_frames,
                        random_state(index, o ? o->name : "")),
        view, static_cast<std::int16_t>(view.width()), static_cast<std::int16_t>(view.height()));
    run->where = o ? o->name : "window";
    runs_.push_back(std::move(run));
}

// One field over the bounding box of the outputs, once every surface has its size.
void Wayland::start_across() {
    // Called for every view that gets a size, and each call starts from nothing. With three
    // outputs the first two calls return early below, and the third, with every size known, builds
    // the field.
    runs_.clear();
    across_.reset();
    if (views_.empty()) return;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Lets the first output set the box instead of the zeros. Outputs at x 1920 and 3840, each
    // 1920 wide, give 1920 to 5760; without it the box would begin at 0.
    bool first = true;
    for (const auto& v : views_) {
        if (!v->sized() || v->short_of_memory()) return;
        const Output* o = output_of(v->output());
        if (!o) return;
        if (first || o->x < left) left = o->x;
        if (first || o->y < top) top = o->y;
        if (first || o->x + o->width() > right) right = o->x + o->width();
        if (first || o->y + o->height() > bottom) bottom = o->y + o->height();
        first = false;
    }
    across_ = std::make_unique<Across_Target>();
    // relayout() gave every view the same scale in this layout, so the first one's holds for all.
    const int scale = views_.front()->scale();
    for (const auto& v : views_) {
        const Output* o = output_of(v->output());
        // From the layout's coordinates to the field's pixels: with the box at -1920, an output at
        // x 0 and scale 2 has its part at 3840. The parts' offsets are therefore not negative,
        // even where an output's position is.
        across_->parts.push_back({v.get(), (o->x - left) * scale, (o->y - top) * scale});
    }
    const auto side = [](std::int32_t n) {
        // Limits the side before it is narrowed to 16 bits. In a wider layout the field ends at
        // that side, and what lies beyond it shows no field.
        return static_cast<std::int16_t>(std::min(n, Max_Field_Side));
    };
    // No single output owns this field, so the fixed word "across" stands in for the name and the
    // index is 0: --seed N gives N itself.
    auto run = std::make_unique<Field_Run>(
        settings_, clock_,
        run_options_for(options_, period_, measuring_.warm_frames, random_state(0, "across")),
        *across_, side((right - left) * scale), side((bottom - top) * scale));
    run->where = "across";
    runs_.push_back(std::move(run));
}

void Wayland::view_closed(View& view) {
    if (view.role() == Role::Window) {
        // The window is the program's only surface, so closing it ends the loop, with status 0.
        ended_ = true;
        return;
    }
    // Its output went: the surface goes too, and a new one comes with the output.
    drop_runs_on(view);
    // The shared field cannot go on without one of its parts, so all surfaces go and the next
    // relayout() builds them anew.
    if (across_) clear_all();
    std::erase_if(views_, [&](const auto& v) { return v.get() == &view; });
    layout_dirty_ = true;
}

// Draws the frames that are due; the nanoseconds until the next one, or -1
// when only an event can bring one (a frame callback, a release).
std::int64_t Wayland::draw_due() {
    std::int64_t timeout = -1;
    for (auto& r : runs_) {
        // A run at its frame limit or with a busy target sets no timeout. For the busy one the
        // wake-up comes through the compositor's socket.
        if (!r->run.drawing() || r->target->busy()) continue;
        const std::int64_t wait = r->pacer.wait_ns();
        if (wait > 0) {
            // The earliest wait wins: 5 ms and 12 ms give 5 ms. The -1 has to be tested first, or
            // min would keep it.
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
            continue;
        }
        // Done once, ahead of the frame, so that the fault travels with that frame's requests.
        if (measuring_.scale_fault && !faulted_) {
            faulted_ = true;
            for (auto& v : views_)
                wl_surface_set_buffer_scale(v->surface_handle(), 0);
        }
        r->pacer.frame_started();
        r->run.step();
        ++r->frames;
    }
    if (!warm_logged_ && measuring_.warm_frames > 0 && !runs_.empty() &&
        !measuring_.frame_log.empty()) {
        // The flag keeps this to one early log, written in the first pass that finds a run. The
        // log at the end of run() replaces it.
        warm_logged_ = true;
        write_log();
    }
    return timeout;
}

std::string Wayland::connect() {
    // Null means the display named by WAYLAND_DISPLAY, which is why the message below reports that
    // variable.
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        const std::string name = environment("WAYLAND_DISPLAY");
        return "cannot connect to the Wayland compositor" +
               (name.empty() ? std::string(" (WAYLAND_DISPLAY is not set)") : " '" + name + "'");
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &Registry_Listener, this);
    // The globals, then the outputs' and the seat's first events.
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) return {};
    if (!globals_.compositor || !globals_.shm) return "the compositor offers no wl_shm";
    // Each way depends on one shell: a window on xdg_wm_base, the saver and the background on the
    // layer shell. Testing here gives a plain message before any surface is made.
    if (way_ == Way::Window && !globals_.wm_base)
        return "the compositor offers no xdg_wm_base: it cannot show a window";
    if (way_ != Way::Window && !globals_.layer_shell)
        return std::string("the compositor offers no layer shell (zwlr_layer_shell_v1), which ") +
               (way_ == Way::Saver ? "the saver" : "--background") +
               " needs; spirelle --window works there";
    return {};
}

// The connection's end, told in one line: a protocol error names the
// interface, the object and the code.
bool Wayland::connection_lost() {
    const int error = wl_display_get_error(display_);
    if (error == 0) return false;
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
        say("protocol error " + std::to_string(code) + " on " +
            (interface ? interface->name : "an object") + "@" + std::to_string(id) +
            " from the compositor");
    } else {
        say(std::string("the connection to the compositor ended: ") + std::strerror(error));
    }
    status_ = 1;
    return true;
}

int Wayland::run() {
    // A failed roundtrip also returns an empty text, so an empty result does not mean success.
    // That is why connection_lost() is asked before the text is looked at.
    const std::string failed = connect();
    if (!display_) {
        say(failed);
        return 1;
    }
    if (connection_lost()) return status_;
    if (!failed.empty()) {
        say(failed);
        return 1;
    }
    const int fd = wl_display_get_fd(display_);
    // Each turn lays out, draws what is due, sends the requests, sleeps, and then dispatches what
    // came. Drawing comes before the sleep because it yields the timeout.
    while (!ended_) {
        if (layout_dirty_) relayout();
        const std::int64_t timeout = draw_due();
        // prepare_read fails while events are still queued. They are dispatched until the queue is
        // empty, since poll watches the socket and would not wake for events already read from it.
        while (wl_display_prepare_read(display_) != 0)
            wl_display_dispatch_pending(display_);
        pollfd waits[2] = {{fd, POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
        // The requests must be sent before the sleep, or the compositor would have nothing to
        // answer. EAGAIN means the socket is full, so poll then also waits until it can be
        // written.
        if (wl_display_flush(display_) < 0 && errno == EAGAIN) waits[0].events |= POLLOUT;
        // With -1 poll sleeps until the compositor or a signal wakes it. The signals' descriptor
        // is in the set so that a stop cuts a long sleep short.
        poll(waits, 2, timeout < 0 ? -1 : static_cast<int>(whole_ms_up(timeout)));
        // A successful prepare_read has to be followed by a read or a cancel. A hang-up or an
        // error is read as well, so that libwayland records it and connection_lost() can tell it.
        if (waits[0].revents & (POLLIN | POLLHUP | POLLERR))
            wl_display_read_events(display_);
        else
            wl_display_cancel_read(display_);
        wl_display_dispatch_pending(display_);
        if (connection_lost()) break;
        if (signals_.received()) break;
    }
    // Reached however the loop ended, by input, a signal or a lost connection; the counts are
    // those of the runs that still exist.
    if (!measuring_.frame_log.empty()) write_log();
    return status_;
}

void Wayland::write_log() const {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(measuring_.frame_log.c_str(), "w"),
                                            std::fclose);
    // A log that cannot be opened is skipped without a word and does not change the exit status.
    if (!f) return;
    long long frames = 0;
    // The largest count stands for the whole: fields at 120 and 118 frames give 120. Runs that
    // were dropped no longer count.
    for (const auto& r : runs_)
        frames = std::max(frames, r->frames);
    std::string text = log_line("frames", {frames}) + log_line("way", way_name(way_)) +
                       log_line("fields", {static_cast<long long>(runs_.size())});
    int k = 0;
    for (const auto& r : runs_)
        text += log_line("field_" + std::to_string(++k), r->where + " " + std::to_string(r->frames));
    std::fputs(text.c_str(), f.get());
}

// False means that the program should stop. The strict way tells the first problem alone and gives
// up; the lenient way warns of each and goes on.
bool report(const std::vector<Hack_Problem>& problems, bool lenient) {
    if (problems.empty()) return true;
    if (!lenient) {
        say(problems.front().message);
        return false;
    }
    for (const Hack_Problem& p : problems)
        std::fprintf(stderr, "spirelle: warning: %s\n", hack_warning(p).c_str());
    return true;
}

} // namespace

int run_wayland(const Hack_Options& options, const std::vector<Hack_Problem>& problems) {
    // The background wins over a window when both are asked for. A window needs its target to have
    // been given outright; otherwise the saver is taken.
    const Way way = options.background_way                                        ? Way::Background
                    : options.target_given && options.target == Hack_Target::Own_Window ? Way::Window
                                                                                  : Way::Saver;
    // The saver and the background are what daemons and lock screens start:
    // a value typed wrong only warns there.
    const bool lenient = way != Way::Window;
    if (!report(problems, lenient)) return Usage_Status;

    posix::Stop_Signals signals;
    if (!signals.ok()) {
        say("cannot wait for signals");
        return 1;
    }
    // An empty path when the file is not to be read, which also skips the check for a warning
    // below.
    const std::string settings_path =
        options.read_settings_file
            ? hack_settings_path(environment("XDG_CONFIG_HOME"), environment("HOME"))
            : std::string();
    if (!settings_path.empty())
        if (const auto warning = settings_file_warning(settings_path))
            std::fprintf(stderr, "spirelle: warning: %s\n", warning->c_str());
    // The file's settings come first and the command line's are laid over them, so an option wins.
    // database_colour is passed along to look up colour names.
    Settings settings = Load_Settings({settings_path, {}});
    if (!report(apply_hack_options(settings, options, database_colour), lenient))
        return Usage_Status;

    // The Wayland object is a temporary and is destroyed at the end of this statement, so its
    // surfaces and connection are released before the signals are looked at again.
    const int status = Wayland(options, settings, way, signals).run();
    if (signals.received()) {
        // A stop waits on the compositor for nothing: it may be what does not answer.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace spirelle::wayland
