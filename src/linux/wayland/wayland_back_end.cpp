// The Wayland back end: the compositor's globals, one surface an output (or a
// window of its own), the seat's input, and the run's events and wait
// (linux/back_end.h says when the driver calls each).
#include "linux/wayland/wayland_back_end.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/wayland/layer_shell.h"
#include "linux/wayland/surface_view.h"
#include "linux/wayland/wayland_options.h"
#include "saver/exit_rule.h"
#include "saver/frame_pacer.h"
#include "saver/geometry.h"
#include "saver/ring_field.h"
#include "saver/saver_run.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace spirelle::wayland {

namespace {

// Linux input codes of the keys a window of its own takes.
constexpr std::uint32_t Key_Esc = 1, Key_Q = 16, Key_F = 33, Key_F11 = 87;

// getenv gives null for an unset variable, and a std::string must not be built from null.
std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A colour name from X's colour database when it is installed (there is no X
// server to ask): case and blanks do not count, as X looks names up.
std::optional<Colour> database_colour(const std::string& name) {
    // Applied to both the wanted name and the file's names, so "Dark Slate Gray" and
    // "darkslategray" meet as the same text. The cast to unsigned char keeps tolower defined for
    // bytes above 127.
    const auto plain = [](std::string_view text) {
        std::string out;
        for (const char c : text)
            if (c != ' ' && c != '\t')
                out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string wanted = plain(name);
    // The first file that holds the name decides. A file that cannot be opened gives no lines, and
    // the loop goes on to the next path.
    for (const char* path : {"/usr/share/X11/rgb.txt", "/etc/X11/rgb.txt"}) {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            unsigned r = 0, g = 0, b = 0;
            // %n stores how many characters were read and does not count in sscanf's result, so 3
            // means all three numbers were found. For "255 250 250", two tabs and "snow", used is
            // 13, where the name starts, because the blank before %n skips the tabs.
            int used = 0;
            if (line.empty() || line[0] == '!' ||
                std::sscanf(line.c_str(), " %u %u %u %n", &r, &g, &b, &used) != 3)
                continue;
            // Red goes in the lowest byte, then green, then blue: 255 250 250 becomes 0xFAFAFF.
            if (plain(std::string_view(line).substr(static_cast<std::size_t>(used))) == wanted)
                return static_cast<Colour>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
        }
    }
    return std::nullopt;
}

// Monotonic time, with meaning only against other readings of the same clock. wait() subtracts it
// from View::waiting_since(), so the surfaces must take their times from this clock too.
std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* way_name(Way way) {
    return way == Way::Saver ? "saver" : way == Way::Background ? "background" : "window";
}

// One output as its events describe it, filled in piece by piece by the two output listeners. They
// hold its address as their user data, so an Output must stay where it was made while its proxies
// live.
struct Output {
    std::uint32_t global = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    // Counted up from outputs_seen_ and not given out again: with two outputs seen, one that is
    // unplugged and comes back gets 2, not its old number.
    std::size_t index = 0; // the order it came in: the driver's number of its field
    std::string name;
    int scale = 1;
    std::int32_t x = 0, y = 0, logical_width = 0, logical_height = 0; // from xdg_output
    std::int32_t mode_width = 0, mode_height = 0;
    // Set at the first done event and not cleared after. Until then relayout() and primary() pass
    // the output over, since its scale and name may still be on their way.
    bool done = false;

    ~Output() {
        // The xdg_output was made from the wl_output, so it goes first.
        if (xdg) zxdg_output_v1_destroy(xdg);
        if (output) wl_output_release(output);
    }
    // Logical size: xdg_output's, else the mode's over the scale.
    std::int32_t width() const {
        return logical_width > 0 ? logical_width : mode_width / std::max(scale, 1);
    }
    std::int32_t height() const {
        return logical_height > 0 ? logical_height : mode_height / std::max(scale, 1);
    }
};

// One field across several outputs: each output's surface shows its part,
// its pictures drawing the field from that part's origin.
class Across_Target final : public Frame_Target, Surface {
  public:
    // Borrowed from views_, which owns them. clear_views() therefore lets go of this target before
    // the surfaces.
    std::vector<View*> parts;

    Surface& surface() override { return *this; }
    // Each part gets the circle in the field's coordinates, unclipped and unshifted;
    // start_across() has given each one the origin it subtracts.
    void circle(float x, float y, float r, Colour colour) override {
        for (View* v : parts)
            v->surface().circle(x, y, r, colour);
    }
    void present() override {
        for (View* v : parts)
            v->present();
    }
    // One part that cannot take a frame holds back the whole field, so that the parts do not drift
    // apart by a frame. The slowest output sets the pace.
    bool busy() const override {
        return std::any_of(parts.begin(), parts.end(), [](const View* v) { return v->busy(); });
    }
};

// Binds the compositor's globals, keeps a View for the outputs that need one, and tells the
// driver's host which field to draw on which target. The order is connect(), open(), start(), then
// rounds of let_events_run() and wait(), and end() last. The listeners run inside the dispatching
// of events and mostly record state; let_events_run() then makes new surfaces through relayout().
// Views report back through View_Owner, and it is view_sized() that starts a field.
class Wayland_Back_End final : public Back_End, public View_Owner {
  public:
    // group_ is built from options_, so options_ must stay declared before it: members are
    // initialised in the order of their declaration.
    Wayland_Back_End() : group_(wayland_option_group(options_)) {}
    // end() may have run already; it nulls what it releases, so a second call finds nothing to do.
    ~Wayland_Back_End() override { end(); }

    const Option_Group& options() const override { return group_; }
    std::string_view usage_targets() const override { return wayland_usage_targets(); }
    std::string_view usage_taken() const override { return {}; }
    Claim resolve() override;
    bool target_given() const override { return way_ != Way::Window; }
    bool connect(std::string& error) override;
    std::optional<Colour> lookup_colour(const std::string& name) override {
        return database_colour(name);
    }
    int open(const Linux_Options& options, const Settings& settings, const Shown_Colours& colours,
             const Measuring& measuring, std::string& error) override;
    std::optional<std::uint32_t> daemon_surface() const override;
    void start(Back_End_Host& host) override;
    bool let_events_run(Back_End_Host& host) override;
    void wait(std::int64_t timeout_ns, int stop_fd) override;
    std::string log_lines() const override;
    int status() const override { return status_; }
    void end() override;

    // The compositor's events.
    void global(std::uint32_t name, const char* interface, std::uint32_t version);
    void global_removed(std::uint32_t name);
    void capabilities(std::uint32_t caps);
    void pointer_entered(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    void pointer_left() { pointer_surface_ = nullptr; }
    void pointer_moved(wl_fixed_t x, wl_fixed_t y);
    void key(std::uint32_t code, std::uint32_t state);
    // A button or a touch.
    void end_by_input() { input(Saver_Input{.kind = Saver_Input::Kind::Button}); }
    // Input ends the saver alone. In the other ways the exit rule is not even asked, so its anchor
    // stays untouched.
    void input(const Saver_Input& in) {
        if (way_ == Way::Saver && asks_to_end(exit_rule_, in)) ended_ = true;
    }
    void ping(xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }

    void view_sized(View& view) override;
    void view_closed(View& view) override;
    int output_scale(wl_output* output) override;
    // False when no callback is awaited. Otherwise another surface's callback must be later than
    // this one's request: asked at 1000 and another shown at 1200 gives true, another last shown
    // at 900 gives false.
    bool others_shown(const View& view) const override {
        const auto since = view.waiting_since();
        return since && std::any_of(views_.begin(), views_.end(), [&](const auto& v) {
                   return v.get() != &view && v->shown_ns() > *since;
               });
    }

    // The frame rate is the first surface's, or the primary's, the one that
    // draws in that layout (not the first when --output names another).
    void view_presented(View& view) override {
        // There is no host before start() and after end(), though surfaces may exist before the
        // host does.
        if (!host_ || views_.empty()) return;
        // Counting one surface alone keeps the rate true: two outputs at 60 frames a second would
        // otherwise count as 120.
        if (layout_ != Monitor_Layout::Primary && &view != views_.front().get()) return;
        host_->frame_shown();
        if (host_->fps_shown()) view.show_label(host_->fps_text());
    }

  private:
    bool connection_lost();
    void relayout();
    void end_fields();
    void clear_views();
    void start_across();
    void drop_view(const View& view);
    std::size_t field_of(const View& view) const;
    Output* output_of(wl_output* output);
    const Output* output_of(wl_output* output) const;
    Output* primary();
    void read_events(int timeout_ms, int stop_fd);

    Wayland_Options options_;
    Option_Group group_;
    Way way_ = Way::Saver;
    // Borrowed from open()'s caller. relayout() reads the window's size through it, so the options
    // must outlive the making of the window.
    const Linux_Options* linux_options_ = nullptr;
    Monitor_Layout layout_ = Monitor_Layout::Each;
    Colour background_ = 0;
    // Good for one use: the first view_sized() with a host clears it and sends a buffer scale of
    // 0, which the protocol refuses with an error. This brings about the ending that
    // connection_lost() reports.
    bool scale_fault_ = environment("SPIRELLE_WAYLAND_FAULT") == "scale";

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    Globals globals_;
    zxdg_output_manager_v1* xdg_outputs_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_touch* touch_ = nullptr;
    wl_surface* pointer_surface_ = nullptr;

    // Held by pointer so that an Output keeps its address, which its listeners use, when the
    // vector grows or closes a gap.
    std::vector<std::unique_ptr<Output>> outputs_;
    std::size_t outputs_seen_ = 0;
    // The surfaces, in the order they were made. The front one has a part of its own: it is the
    // window that F toggles, the source of the frame rate and, across outputs, of the common
    // scale.
    std::vector<std::unique_ptr<View>> views_;
    std::unique_ptr<Across_Target> across_;
    Back_End_Host* host_ = nullptr;   // from start()
    // Holds a number once at most, as the code that adds one looks for it first. Only fields
    // listed here are ended, so the host is not asked to end one that was not started.
    std::vector<std::size_t> fields_; // the driver's fields started, by number
    bool layout_dirty_ = true;
    bool ended_ = false;
    // Once it is not 0 the loss has been told, and connection_lost() answers true without a second
    // line.
    int status_ = 0;
    // Kept by the output's name rather than by View, so a surface made anew for the same output
    // does not repeat the message.
    std::vector<std::string> short_views_; // already told they show the background alone

    Exit_Rule exit_rule_; // the saver's: the first move anchors, a move on both axes ends
};

// The data pointer must be what was given to the matching add_listener call: the back end for the
// registry, seat and input listeners, an Output for the two output listeners.
Wayland_Back_End& of(void* data) { return *static_cast<Wayland_Back_End*>(data); }
Output& output_data(void* data) { return *static_cast<Output*>(data); }

// ---- the listeners (every event of the versions bound)

const wl_registry_listener Registry_Listener = {
    [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
        of(data).global(name, interface, version);
    },
    [](void* data, wl_registry*, std::uint32_t name) { of(data).global_removed(name); },
};

const xdg_wm_base_listener Wm_Base_Listener = {
    [](void* data, xdg_wm_base* base, std::uint32_t serial) { of(data).ping(base, serial); },
};

// libwayland calls a listener's entries by the event's number, so their order must be the
// protocol's. It aborts on a null entry, which is why events of no interest have an empty function
// too.
const wl_output_listener Output_Listener = {
    // geometry, mode, done, scale, name, description
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
       const char*, const char*, std::int32_t) {},
    [](void* data, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h, std::int32_t) {
        // An output may announce several modes; only the one in use gives its size.
        if (flags & WL_OUTPUT_MODE_CURRENT) {
            output_data(data).mode_width = w;
            output_data(data).mode_height = h;
        }
    },
    [](void* data, wl_output*) { output_data(data).done = true; },
    [](void* data, wl_output*, std::int32_t scale) { output_data(data).scale = scale; },
    [](void* data, wl_output*, const char* name) {
        // Both this listener and the xdg_output's bring a name, in either order. xdg_output's
        // wins: it overwrites what is here, while this one only fills a gap.
        if (output_data(data).name.empty()) output_data(data).name = name;
    },
    [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener Xdg_Output_Listener = {
    [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        // Where the output lies in the compositor's logical layout. pointer_moved() and
        // start_across() place surfaces by it; it can be negative.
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

// Motion and button presses count as input. Scrolling arrives as axis events, which are ignored,
// so it does not end the saver.
const wl_pointer_listener Pointer_Listener = {
    [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
       wl_fixed_t y) { of(data).pointer_entered(serial, surface, x, y); },
    [](void* data, wl_pointer*, std::uint32_t, wl_surface*) { of(data).pointer_left(); },
    [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        of(data).pointer_moved(x, y);
    },
    [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
        // A release alone does not count, so letting go of a button pressed before the saver came
        // up leaves it running.
        if (state == WL_POINTER_BUTTON_STATE_PRESSED) of(data).end_by_input();
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

// The keymap's file descriptor belongs to the receiver and would leak with each keymap if it were
// not closed. The keys already held when the focus comes are in the enter event, which is ignored,
// so only a new press counts.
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

const wl_touch_listener Touch_Listener = {
    [](void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface*, std::int32_t, wl_fixed_t,
       wl_fixed_t) { of(data).end_by_input(); },
    [](void*, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t) {},
    [](void*, wl_touch*, std::uint32_t, std::int32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_touch*) {},
    [](void*, wl_touch*) {},
    [](void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_touch*, std::int32_t, wl_fixed_t) {},
};

// Binding above the version offered is a protocol error, and above the wanted one would bring
// events the listeners have no entry for. A wl_output offered at 3 with 4 wanted is bound at 3; it
// then sends no name, and the name comes from xdg_output.
template <typename T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface* i, std::uint32_t offered,
        std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, i, std::min(offered, wanted)));
}

// ---- the back end

Claim Wayland_Back_End::resolve() {
    // The option is looked at first, so it claims the run whatever the environment holds.
    if (options_.wayland) return Claim::By_Option;
    return environment("WAYLAND_DISPLAY").empty() ? Claim::Unasked : Claim::By_Environment;
}

// libwayland's own messages (a protocol error, as it sees it) are left out:
// the program tells each end in a line of its own.
void quiet(const char*, va_list) {}

bool Wayland_Back_End::connect(std::string& error) {
    // Set before connecting, so that messages from the connection attempt are left out too.
    wl_log_set_handler_client(quiet);
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        // wl_display_connect(nullptr) picks the socket by itself; the variable is read here only
        // for the message.
        const std::string name = environment("WAYLAND_DISPLAY");
        error = "cannot connect to the Wayland compositor" +
                (name.empty() ? std::string(" (WAYLAND_DISPLAY is not set)") : " '" + name + "'");
        return false;
    }
    return true;
}

// Returns 0 when the run may start, else the exit status. A status with an empty error means
// connection_lost() has already told the reason.
int Wayland_Back_End::open(const Linux_Options& options, const Settings& settings,
                           const Shown_Colours& colours, const Measuring&, std::string& error) {
    linux_options_ = &options;
    way_ = wayland_way(options);
    // A window has one surface and no output, so it is held to Each, where field_of() gives it
    // field 0.
    layout_ = way_ == Way::Window ? Monitor_Layout::Each : monitor_layout(settings.Monitor_Layout);
    background_ = colours.background;
    registry_ = wl_display_get_registry(display_);
    // The first roundtrip brings the globals, which global() binds; the events of the objects
    // bound there come only with the second. With one roundtrip the outputs would not be done yet
    // and relayout() would make no surface for them.
    wl_registry_add_listener(registry_, &Registry_Listener, this);
    // The globals, then the outputs' and the seat's first events.
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
        // Called for its line, which tells the cause; the error below tells what it means for the
        // start.
        connection_lost();
        error = "the compositor did not answer";
        return 1;
    }
    if (!globals_.compositor || !globals_.shm) {
        error = "the compositor offers no wl_shm for the pictures";
        return 1;
    }
    if (way_ == Way::Window && !globals_.wm_base) {
        error = "the compositor offers no xdg_wm_base: it cannot show a window";
        return 1;
    }
    if (way_ != Way::Window && !globals_.layer_shell) {
        error = std::string("the compositor offers no layer shell (zwlr_layer_shell_v1), which ") +
                (way_ == Way::Saver ? "the saver" : "--background") +
                " needs; spirelle --window works there";
        return 1;
    }
    // Every surface's first size, so that the fields start together in the
    // order of the outputs.
    relayout();
    // Bounded, so a compositor that holds back a surface's size does not hold up the start. Such a
    // surface gets its field later, from view_sized(). With no surface at all the test is true at
    // once and the loop ends.
    for (int round = 0; round < 20; ++round) {
        const bool all =
            std::all_of(views_.begin(), views_.end(), [](const auto& v) { return v->sized(); });
        if (all || wl_display_roundtrip(display_) < 0) break;
    }
    if (connection_lost()) {
        // connection_lost() has said its line, so the caller gets no second one.
        error.clear();
        return status_;
    }
    return 0;
}

// A daemon's run (the saver, the background) mixes the outputs' names into the
// seed, beside the time.
std::optional<std::uint32_t> Wayland_Back_End::daemon_surface() const {
    if (way_ == Way::Window) return std::nullopt;
    // A 32-bit FNV-1a hash over the names' bytes. The multiplication wraps, as unsigned arithmetic
    // may, and the cast keeps bytes above 127 from spreading their sign. The order of the outputs
    // changes the result.
    std::uint32_t h = 2166136261u;
    for (const auto& o : outputs_)
        for (const char c : o->name)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

void Wayland_Back_End::start(Back_End_Host& host) {
    // Must come before the loop: view_sized() returns at once while there is no host.
    host_ = &host;
    for (auto& v : views_)
        if (v->sized()) view_sized(*v);
}

bool Wayland_Back_End::let_events_run(Back_End_Host& host) {
    host_ = &host;
    // No waiting and no stop descriptor: this only takes in what has already arrived. The waiting
    // is done in wait().
    read_events(0, -1);
    // Runs the listeners, so fields may start or end and surfaces may go during this call. The
    // checks and relayout() below work on what it leaves.
    wl_display_dispatch_pending(display_);
    if (connection_lost()) return false;
    relayout(); // an output came, or its scale changed

    return !ended_ && !host.stop_requested();
}

// Reads what the compositor sent (waiting up to timeout_ms, -1 for no end,
// or until stop_fd can be read); dispatching is left to let_events_run.
void Wayland_Back_End::read_events(int timeout_ms, int stop_fd) {
    // Fails while undispatched events are queued. Polling then could sleep with work at hand, so
    // it returns and the next let_events_run() dispatches them. Once it succeeds, a read or a
    // cancel must follow, as both branches at the end see to.
    if (wl_display_prepare_read(display_) != 0) return; // events already queued
    pollfd waits[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    // EAGAIN means that the socket took only part of the requests. Waiting for POLLOUT as well
    // wakes the poll when there is room, and a later call flushes the rest.
    if (wl_display_flush(display_) < 0 && errno == EAGAIN) waits[0].events |= POLLOUT;
    // The result is not needed: revents start at 0, so a timeout or an interrupting signal leads
    // to the cancel below.
    poll(waits, stop_fd >= 0 ? 2 : 1, timeout_ms);
    // Hang-up and error are read too: the failing read records the error in the display, where
    // connection_lost() finds it.
    if (waits[0].revents & (POLLIN | POLLHUP | POLLERR))
        wl_display_read_events(display_);
    else
        wl_display_cancel_read(display_);
}

// A negative timeout_ns means no limit. The descriptor ends the wait early, as does anything from
// the compositor.
void Wayland_Back_End::wait(std::int64_t timeout_ns, int stop_fd) {
    // A surface whose frame callback is late while others are shown is to be
    // looked at again when it counts as shown nowhere.
    const std::int64_t now = steady_ns();
    for (const auto& v : views_)
        if (const auto since = v->waiting_since(); since && others_shown(*v)) {
            // Asked for 100 ms ago, the callback counts as missing in 150 ms. Past the 250 ms this
            // is 0, not negative, since a negative timeout would mean waiting without end.
            const std::int64_t due =
                std::max<std::int64_t>(*since + View::Unshown_After_Ns - now, 0);
            // "No limit" is below any due time, so a plain minimum would keep it; it is replaced
            // instead. A timeout of 16 ms against a due time of 150 ms stays 16 ms.
            timeout_ns = timeout_ns < 0 ? due : std::min(timeout_ns, due);
        }
    read_events(timeout_ns < 0 ? -1 : static_cast<int>(whole_ms_up(timeout_ns)), stop_fd);
}

// Reads the surfaces and outputs of the moment, so it has something to tell only between open()
// and end().
std::string Wayland_Back_End::log_lines() const {
    std::string text = log_line("way", way_name(way_)) +
                       log_line("outputs", {static_cast<long long>(outputs_.size())});
    int k = 0;
    for (const auto& v : views_) {
        const Output* o = output_of(v->output());
        // Numbered from 1 by the surface's place, not by Output::index. The size is in physical
        // pixels, as in "DP-1 3840x2160 2" with the scale last.
        text += log_line("output_" + std::to_string(++k),
                         (o ? o->name : std::string("window")) + " " + std::to_string(v->width()) +
                             "x" + std::to_string(v->height()) + " " + std::to_string(v->scale()));
    }
    return text;
}

// Takes everything down from the leaves up: surfaces, outputs, input devices, globals, and the
// display last, because proxies must not be used once it is disconnected.
void Wayland_Back_End::end() {
    host_ = nullptr; // the driver and its run are gone by now
    fields_.clear();
    // A View keeps a reference to globals_, and destroying xdg_wm_base while one of its surfaces
    // lives is a protocol error, so the surfaces go before the globals.
    clear_views();
    outputs_.clear();
    if (pointer_) wl_pointer_release(pointer_);
    if (keyboard_) wl_keyboard_release(keyboard_);
    if (touch_) wl_touch_release(touch_);
    if (seat_) wl_seat_release(seat_);
    if (xdg_outputs_) zxdg_output_manager_v1_destroy(xdg_outputs_);
    if (globals_.viewporter) wp_viewporter_destroy(globals_.viewporter);
    if (globals_.subcompositor) wl_subcompositor_destroy(globals_.subcompositor);
    if (globals_.fractional_scale)
        wp_fractional_scale_manager_v1_destroy(globals_.fractional_scale);
    if (globals_.wm_base) xdg_wm_base_destroy(globals_.wm_base);
    if (globals_.layer_shell) zwlr_layer_shell_v1_destroy(globals_.layer_shell);
    if (globals_.shm) wl_shm_destroy(globals_.shm);
    if (globals_.compositor) wl_compositor_destroy(globals_.compositor);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
    // Cleared so that the destructor's call, after one by the driver, releases nothing twice.
    pointer_ = nullptr;
    keyboard_ = nullptr;
    touch_ = nullptr;
    seat_ = nullptr;
    xdg_outputs_ = nullptr;
    globals_ = {};
    registry_ = nullptr;
    display_ = nullptr;
}

// The connection's end, told in one line: a protocol error names the
// interface, the object and the code.
bool Wayland_Back_End::connection_lost() {
    // Asked after each round of events, so the first answer is kept and its line said once.
    if (status_ != 0) return true;
    const int error = wl_display_get_error(display_);
    if (error == 0) return false;
    // Only EPROTO has an interface, object and code to ask for; other errors are plain errno
    // values. The interface may stay null. A line reads, for example, "protocol error 0 on
    // wl_surface@12 from the compositor".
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

// ---- the compositor's globals and input

void Wayland_Back_End::global(std::uint32_t name, const char* interface, std::uint32_t version) {
    // Called for the globals there at the start and for those that come later, such as a new
    // output. An interface not named below is left unbound.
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
        // The compositor's pings must be answered, or it may take the window for one that hangs.
        xdg_wm_base_add_listener(globals_.wm_base, &Wm_Base_Listener, this);
    } else if (i == wp_viewporter_interface.name) {
        globals_.viewporter =
            bind<wp_viewporter>(registry_, name, &wp_viewporter_interface, version, 1);
    } else if (i == wp_fractional_scale_manager_v1_interface.name) {
        globals_.fractional_scale = bind<wp_fractional_scale_manager_v1>(
            registry_, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (i == wl_subcompositor_interface.name) {
        globals_.subcompositor =
            bind<wl_subcompositor>(registry_, name, &wl_subcompositor_interface, version, 1);
    } else if (i == zxdg_output_manager_v1_interface.name) {
        xdg_outputs_ = bind<zxdg_output_manager_v1>(registry_, name,
                                                    &zxdg_output_manager_v1_interface, version, 3);
        // The registry may announce outputs before this manager. Those get their xdg_output here,
        // later ones in the wl_output branch, so either order works.
        for (auto& o : outputs_)
            if (!o->xdg) {
                o->xdg = zxdg_output_manager_v1_get_xdg_output(xdg_outputs_, o->output);
                zxdg_output_v1_add_listener(o->xdg, &Xdg_Output_Listener, o.get());
            }
    } else if (i == wl_seat_interface.name && !seat_) {
        // The first seat is the one listened to; further ones are passed over.
        seat_ = bind<wl_seat>(registry_, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(seat_, &Seat_Listener, this);
    } else if (i == wl_output_interface.name) {
        auto o = std::make_unique<Output>();
        o->global = name;
        o->index = outputs_seen_++;
        o->output = bind<wl_output>(registry_, name, &wl_output_interface, version, 4);
        // The address stays good when o is moved into outputs_ below: the pointer moves, the
        // Output does not.
        wl_output_add_listener(o->output, &Output_Listener, o.get());
        if (xdg_outputs_) {
            o->xdg = zxdg_output_manager_v1_get_xdg_output(xdg_outputs_, o->output);
            zxdg_output_v1_add_listener(o->xdg, &Xdg_Output_Listener, o.get());
        }
        outputs_.push_back(std::move(o));
        layout_dirty_ = true;
    }
}

void Wayland_Back_End::global_removed(std::uint32_t name) {
    const auto gone = std::find_if(outputs_.begin(), outputs_.end(),
                                   [name](const auto& o) { return o->global == name; });
    // Removals of other kinds of globals come here too and match no output.
    if (gone == outputs_.end()) return;
    // Its surface and the field on it go first.
    if (layout_ != Monitor_Layout::Each) {
        // One field depends on all the outputs, or on which is the primary, so all surfaces go and
        // the next relayout() makes them again for those left.
        end_fields();
        clear_views();
    } else {
        // Its one surface (drop_view takes it out of views_: no loop over them here).
        const auto view = std::find_if(views_.begin(), views_.end(), [&](const auto& v) {
            return v->output() == (*gone)->output;
        });
        if (view != views_.end()) drop_view(**view);
    }
    // Last on purpose: drop_view() finds the field's number through this entry, and without it
    // would take the field for number 0. The surface also has to go before its wl_output is
    // released.
    outputs_.erase(gone);
    layout_dirty_ = true;
}

// The event gives the seat's whole set, not a change, so it is compared with the devices held. The
// same set again does nothing; a device that has gone is released and can be taken anew later.
void Wayland_Back_End::capabilities(std::uint32_t caps) {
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

void Wayland_Back_End::pointer_entered(std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                                       wl_fixed_t y) {
    // Set before pointer_moved() below, which looks for this surface to find its output.
    pointer_surface_ = surface;
    // A null surface hides the cursor. The request needs the serial of this enter event, so it is
    // made afresh each time the pointer comes in.
    if (way_ == Way::Saver) wl_pointer_set_cursor(pointer_, serial, nullptr, 0, 0);
    pointer_moved(x, y);
}

// In the layout's logical coordinates, so that a move from one output to
// another is a move like any other.
void Wayland_Back_End::pointer_moved(wl_fixed_t sx, wl_fixed_t sy) {
    if (way_ != Way::Saver) return;
    float x = static_cast<float>(wl_fixed_to_double(sx));
    float y = static_cast<float>(wl_fixed_to_double(sy));
    // On an output at x 1920, a surface position of 10 becomes 1930. Without the shift, crossing
    // from 1919 on the left output to 0 on the right would look like a jump of 1919 pixels.
    for (const auto& v : views_)
        if (v->surface_handle() == pointer_surface_)
            if (const Output* o = output_of(v->output())) {
                x += static_cast<float>(o->x);
                y += static_cast<float>(o->y);
            }
    input(Saver_Input{.kind = Saver_Input::Kind::Move, .x = x, .y = y});
}

// Releases are dropped first, so letting go of the key that started the saver does not end it.
// input() acts for the saver, the codes below for a window; the background does neither.
void Wayland_Back_End::key(std::uint32_t code, std::uint32_t state) {
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    input(Saver_Input{.kind = Saver_Input::Kind::Key});
    if (way_ != Way::Window) return;
    if (code == Key_Esc || code == Key_Q) ended_ = true;
    if ((code == Key_F || code == Key_F11) && !views_.empty()) views_.front()->toggle_fullscreen();
}

int Wayland_Back_End::output_scale(wl_output* output) {
    const Output* o = output_of(output);
    // An output not known, or no longer known, counts as unscaled.
    return o ? o->scale : 1;
}

Output* Wayland_Back_End::output_of(wl_output* output) {
    for (auto& o : outputs_)
        if (o->output == output) return o.get();
    return nullptr;
}

const Output* Wayland_Back_End::output_of(wl_output* output) const {
    for (const auto& o : outputs_)
        if (o->output == output) return o.get();
    return nullptr;
}

// The output named by --output, else the first one that came.
Output* Wayland_Back_End::primary() {
    // A name that matches no finished output is no error: the second loop falls back on the first
    // one.
    for (auto& o : outputs_)
        if (o->done && !options_.output.empty() && o->name == options_.output) return o.get();
    for (auto& o : outputs_)
        if (o->done) return o.get();
    return nullptr;
}

// ---- surfaces and fields

// The driver's number of a surface's field: the output's for a field on each,
// else the one field.
std::size_t Wayland_Back_End::field_of(const View& view) const {
    // In Each the number is the output's index, so a field keeps it while other outputs come and
    // go. A window has no output and gets 0.
    if (layout_ != Monitor_Layout::Each) return 0;
    const Output* o = output_of(view.output());
    return o ? o->index : 0;
}

// Every field the driver has draws nowhere from now on (before its targets go).
void Wayland_Back_End::end_fields() {
    if (host_)
        for (const std::size_t f : fields_)
            host_->end_field(f);
    fields_.clear();
}

void Wayland_Back_End::clear_views() {
    // The target across the outputs points into views_, so it goes first.
    across_.reset();
    views_.clear();
}

void Wayland_Back_End::drop_view(const View& view) {
    // Worked out before anything is erased. The field ends before its surface, which it draws on,
    // and the reference passed in is dead when this returns.
    const std::size_t f = field_of(view);
    if (host_ && std::find(fields_.begin(), fields_.end(), f) != fields_.end()) {
        host_->end_field(f);
        std::erase(fields_, f);
    }
    std::erase_if(views_, [&](const auto& v) { return v.get() == &view; });
}

// The surfaces the outputs need now: a window of its own once; else one a
// shown output, made afresh for every output when the field is one across
// them or the primary's.
void Wayland_Back_End::relayout() {
    layout_dirty_ = false;
    if (way_ == Way::Window) {
        // Once made, the window stays in the list even when closed, so no second one appears in
        // the last rounds.
        if (views_.empty()) {
            views_.push_back(
                std::make_unique<View>(globals_, *this, Role::Window, nullptr, 1,
                                       View::Size{linux_options_->width, linux_options_->height},
                                       background_, "Spirelle"));
            views_.back()->follow_fractional_scale();
        }
        return;
    }
    const bool every = layout_ == Monitor_Layout::Each;
    // An output that is done but has no surface. One still being described does not count and is
    // picked up in a later round.
    const bool missing = std::any_of(outputs_.begin(), outputs_.end(), [&](const auto& o) {
        return o->done && std::none_of(views_.begin(), views_.end(),
                                       [&](const auto& v) { return v->output() == o->output; });
    });
    // Only where each output has its own field. Across outputs the surfaces share one scale, which
    // an output's own would break.
    if (every)
        for (auto& v : views_)
            if (const Output* o = output_of(v->output())) v->set_scale(o->scale);
    if (!missing) return;
    // The fields end first, because their targets are the surfaces about to go.
    if (!every) {
        end_fields();
        clear_views();
    }
    // 0 stands for none seen yet. Outputs at scales 2 and 1 give 1, used for both in Across, so a
    // circle keeps its logical size from one to the other.
    int smallest_scale = 0;
    for (auto& o : outputs_)
        if (o->done && (smallest_scale == 0 || o->scale < smallest_scale))
            smallest_scale = o->scale;
    for (auto& o : outputs_) {
        if (!o->done) continue;
        // In Each the surfaces already there are kept. In the other layouts the list has just been
        // emptied, so each finished output gets one.
        const bool has = std::any_of(views_.begin(), views_.end(),
                                     [&](const auto& v) { return v->output() == o->output; });
        if (has) continue;
        // Across, one field in one kind of pixel: the smallest scale's.
        const int scale = layout_ == Monitor_Layout::Across ? smallest_scale : o->scale;
        views_.push_back(std::make_unique<View>(
            globals_, *this, way_ == Way::Saver ? Role::Overlay : Role::Background, o->output,
            scale, View::Size{}, background_, "Spirelle"));
        // Across keeps whole scales: the outputs' parts meet on whole pixels.
        if (layout_ != Monitor_Layout::Across) views_.back()->follow_fractional_scale();
    }
}

void Wayland_Back_End::view_sized(View& view) {
    if (!host_) return; // start() starts the fields of the surfaces sized by then
    if (scale_fault_) {
        scale_fault_ = false;
        wl_surface_set_buffer_scale(view.surface_handle(), 0);
    }
    const Output* o = output_of(view.output());
    const std::string where = o ? "the output " + o->name : "the window";
    if (view.short_of_memory()) {
        // There is no picture to draw on, so a running field ends here; across outputs that is the
        // one field of them all.
        const std::size_t f = field_of(view);
        if (std::find(fields_.begin(), fields_.end(), f) != fields_.end()) {
            host_->end_field(f);
            std::erase(fields_, f);
        }
        if (std::find(short_views_.begin(), short_views_.end(), where) == short_views_.end()) {
            say(view.memory_error() + "; " + where + " shows the background alone");
            short_views_.push_back(where);
        }
        return;
    }
    // The pictures are there again, so a later shortage is told anew.
    std::erase(short_views_, where);
    if (layout_ == Monitor_Layout::Across) {
        start_across();
        return;
    }
    // The others than the primary keep the background their pictures show.
    if (layout_ == Monitor_Layout::Primary && o && o != primary()) return;
    // Starting a number that already runs is how a resize gives the field its new size; the number
    // is then listed already and not added again.
    const std::size_t f = field_of(view);
    host_->start_field(f, view, static_cast<std::int16_t>(view.width()),
                       static_cast<std::int16_t>(view.height()));
    if (std::find(fields_.begin(), fields_.end(), f) == fields_.end()) fields_.push_back(f);
}

// One field over the bounding box of the outputs, once every surface has its size.
void Wayland_Back_End::start_across() {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool first = true;
    for (const auto& v : views_) {
        // Runs at each surface's new size, and does nothing until the last one has its own. A
        // surface without pictures holds back the whole field.
        if (!v->sized() || v->short_of_memory()) return;
        const Output* o = output_of(v->output());
        if (!o) return;
        // The first surface sets the box whatever its position, so a layout that lies wholly away
        // from 0 is not stretched to reach it.
        if (first || o->x < left) left = o->x;
        if (first || o->y < top) top = o->y;
        // The surface's size, not the output's: a new mode's configure may come
        // before xdg_output tells the output's new size.
        const std::int32_t w = v->logical_width(), h = v->logical_height();
        if (first || o->x + w > right) right = o->x + w;
        if (first || o->y + h > bottom) bottom = o->y + h;
        first = false;
    }
    if (first) return;
    // Field 0 started again rather than ended and added: as at the program's
    // start, from the seed.
    across_ = std::make_unique<Across_Target>();
    // In this layout relayout() gives the surfaces the same scale, so the first one's holds for
    // all.
    const int scale = views_.front()->scale();
    for (const auto& v : views_) {
        const Output* o = output_of(v->output());
        // With 1920-wide outputs at x -1920 and 0 and scale 1, left is -1920, the origins are 0
        // and 1920, and the field is 3840 wide.
        v->set_origin((o->x - left) * scale, (o->y - top) * scale);
        // Needed for the parts that kept their size too: their pictures still hold circles of the
        // field that is being replaced.
        v->start_afresh();
        across_->parts.push_back(v.get());
    }
    const auto side = [](std::int32_t n) {
        // Limited before the narrowing, so a very wide layout gets a field cut at the limit rather
        // than a wrapped side.
        return static_cast<std::int16_t>(std::min(n, Max_Field_Side));
    };
    host_->start_field(0, *across_, side((right - left) * scale), side((bottom - top) * scale));
    if (fields_.empty()) fields_.push_back(0);
}

// For a layer surface this destroys the View it is called with, so the code that calls it must not
// touch that View afterwards. If the output is still there, the next relayout() finds it without a
// surface and makes a new one.
void Wayland_Back_End::view_closed(View& view) {
    if (view.role() == Role::Window) {
        ended_ = true;
        return;
    }
    // Its output went: the surface goes too, and a new one comes with the output.
    if (layout_ != Monitor_Layout::Each) {
        end_fields();
        clear_views();
    } else {
        drop_view(view);
    }
    layout_dirty_ = true;
}

} // namespace

std::unique_ptr<Back_End> make_wayland_back_end() { return std::make_unique<Wayland_Back_End>(); }

} // namespace spirelle::wayland
