#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linux/linux_options.h"
#include "seams/frame_target.h"
#include "seams/surface.h"
#include "settings/settings.h"

// What the Linux program's driver (linux/driver.h) asks of a back end, the
// part that knows a display server: X11 today (linux/x11/), each further one
// (Wayland) a folder beside it, listed in linux/main.cpp.
//
// The driver owns everything a back end would otherwise repeat: the portable
// options, the settings file and its warnings, the seed, the saver run (its
// fields, pacing, frame limit, statistics), the frames-per-second counter,
// the measuring switches and the frame log. A back end owns its connection,
// what it draws on and its events. Its life, in this order:
//
//  1. Constructed before the command line is read; nothing is opened yet.
//     `options()` gives the table of its own options (where it draws), which
//     the driver's parser reads into the back end itself.
//  2. `resolve()`: what the options leave open is settled from the
//     environment ($XSCREENSAVER_WINDOW), and the back end says how strongly
//     the run is its own. The driver takes the first back end claimed by an
//     option of its own (or a daemon's variable), else the first claimed by
//     its session's variable ($WAYLAND_DISPLAY), else the first built: X11.
//     The others are never connected.
//  3. `connect()`, then `lookup_colour()` while the driver lays the options
//     over the settings, then `open()`: it finds or makes what it draws on
//     (a window, or one surface an output), ready to show every colour the
//     run shows.
//  4. `start(host)` makes the first targets: for each output whose picture
//     can be had, `host.start_field(output, target, width, height)`. Then
//     the driver runs the frames: each frame, every field draws on its
//     target and each target is presented once; then `let_events_run(host)`
//     lets every pending event run once, and `wait()` waits for the next one
//     (or the stop signals) until the next frame time. An output of a new
//     size calls `host.start_field` again with its new target (the field
//     starts afresh), an output that cannot be seen pauses the run through
//     `host.set_paused`, an output gone calls `host.end_field`. These calls
//     come only from `start` and `let_events_run`, never while a frame
//     draws; the driver tells them to the run after the call returns,
//     between two of its steps.
//  5. A presented frame calls `host.frame_shown()` once (the first output's
//     target only, with several), and draws `host.fps_text()` over the
//     picture when it is not empty (--fps). A target whose last frame the
//     server still reads, or that waits for the server's word to draw again
//     (X11's shared-memory push, a Wayland frame callback), is `busy()`
//     until then: the run draws on none of its targets meanwhile, and waits
//     (a Wayland surface shown nowhere while another output is shown stops
//     being busy, and holds its frames until it is shown again).
//  6. The end: `let_events_run` gives false (its window gone, a close
//     request, `host.stop_requested()`, an error, whose status `status()`
//     gives); `log_lines()` adds its lines to the frame log; `end()` lets
//     everything go (the connection too), while the stop signals are still
//     caught; it is called on every way out after `connect()`.
namespace spirelle {

// The hidden switches for measuring (scripts/bench) and the tests, read once
// by the driver: SPIRELLE_PUSH=whole pushes the whole picture every frame,
// =put takes the plain copy even where shared memory works (X11's
// XPutImage); SPIRELLE_WARM_FRAMES=N draws N frames before the first push,
// so that a measurement starts in the steady state, thousands of frames in;
// SPIRELLE_FRAME_LOG names a file for the frame count, the time and the way
// of pushing, written at the end (and once the warm frames are drawn, so that
// a measurement knows when to start).
struct Measuring {
    bool whole_push = false;
    bool try_shared = true;
    std::int64_t warm_frames = 0;
    std::int64_t steady_after_s = 0; // the frame log also counts from then on
    std::string frame_log;
};

// What the run shows: the background first, the palette, and the white and
// black of the frame rate's text (an indexed display allocates these cells).
struct Shown_Colours {
    Colour background = 0;
    std::vector<Colour> all;
};

// How strongly a run is a back end's (step 2 above).
enum class Claim {
    Unasked,        // nothing says so (named so: Xlib defines None): first built, first taken
    By_Environment, // its session's variable is set ($WAYLAND_DISPLAY)
    By_Option,      // an option of its own, or the variable its daemon sets
};

// The driver's side, which a back end calls between frames.
class Back_End_Host {
  public:
    virtual ~Back_End_Host() = default;
    // The field of `output` (0, 1, ... as the back end numbers its outputs)
    // on `target` at width x height: added the first time, started afresh
    // (new rings, the generator back at its start) every time after. The
    // target must stay valid until the next call for that output or its end.
    virtual void start_field(std::size_t output, Frame_Target& target, std::int16_t width,
                             std::int16_t height) = 0;
    // The output went away: its field draws no more (its target may go).
    virtual void end_field(std::size_t output) = 0;
    // Nothing is drawn while paused (no output can be seen).
    virtual void set_paused(bool paused) = 0;
    // A frame was shown (once a frame): the frames-per-second counter.
    virtual void frame_shown() = 0;
    // The frame rate to draw over the picture ("59.9 fps"); empty without --fps
    // or before the first half second.
    virtual std::string_view fps_text() const = 0;
    // Whether --fps shows the frame rate at all.
    virtual bool fps_shown() const = 0;
    // A stop signal has come: the run is to end.
    virtual bool stop_requested() = 0;
};

class Back_End {
  public:
    virtual ~Back_End() = default;

    // Step 1: its options, read into the back end itself.
    virtual const Option_Group& options() const = 0;
    // Its lines of --help: after --geometry's, and after --help's.
    virtual std::string_view usage_targets() const = 0;
    virtual std::string_view usage_taken() const = 0;

    // Step 2. Once the options are read.
    virtual Claim resolve() = 0;
    // Whether it draws on a window it was given (a daemon's): values typed
    // wrong then only warn; in a window of its own they end the program.
    virtual bool target_given() const = 0;

    // Step 3. False with a message (exit status 2) when it cannot connect.
    virtual bool connect(std::string& error) = 0;
    // A colour name in the display server's database; nullopt when unknown.
    virtual std::optional<Colour> lookup_colour(const std::string& name) = 0;
    // Finds or makes what it draws on; 0, or the exit status with a message.
    // `settings` are the run's (the monitor layout among them).
    virtual int open(const Linux_Options& options, const Settings& settings,
                     const Shown_Colours& colours, const Measuring& measuring,
                     std::string& error) = 0;
    // For a daemon's run, the id of what it draws on (its window), which the
    // seed mixes in so that each screen differs; nullopt for any other run.
    virtual std::optional<std::uint32_t> daemon_surface() const = 0;

    // Step 4.
    virtual void start(Back_End_Host& host) = 0;
    // Every pending event, once; false when the run is to end.
    virtual bool let_events_run(Back_End_Host& host) = 0;
    // Returns once an event may be pending, `stop_fd` is readable, or
    // timeout_ns has passed (negative: no timeout).
    virtual void wait(std::int64_t timeout_ns, int stop_fd) = 0;

    // Step 6: its lines of the frame log (log_line), and the exit status.
    virtual std::string log_lines() const = 0;
    virtual int status() const = 0;
    virtual void end() = 0;
};

// The index of the back end that draws (step 2), given each one's claim in
// the order they were built; 0 when none claims the run.
std::size_t choose_back_end(const std::vector<Claim>& claims);

// One line on stderr, "spirelle: " before it.
void say(const std::string& message);

} // namespace spirelle
