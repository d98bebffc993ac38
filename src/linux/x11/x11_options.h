#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "linux/linux_options.h"

// The X11 back end's options: where it draws (--root, --window-id, -display),
// the options every hack takes from its daemon, and what follows from them.
// Plain C++, no Xlib: the unit tests and the fuzz targets read them too.
namespace spirelle::x11 {

enum class X11_Target {
    Own_Window, // a window of its own, --geometry WxH
    Root,       // $XSCREENSAVER_WINDOW, else the root window
    Window_Id,  // a window named on the command line
};

struct X11_Options {
    X11_Target target = X11_Target::Own_Window;
    bool target_given = false; // --root, --window or --window-id was given
    bool root = false;         // --root was given: a daemon's command line
    bool window_id_given = false;
    std::uint32_t window_id = 0; // Window_Id only
    std::string display;         // -display; empty: $DISPLAY

    friend bool operator==(const X11_Options&, const X11_Options&) = default;
};

// The table that reads into `into` (which must outlive it), and the check
// that the targets agree, which settles `into.target`.
Option_Group x11_option_group(X11_Options& into);

// Its lines of --help: after --geometry's, and after --help's.
std::string_view x11_usage_targets();
std::string_view x11_usage_taken();

// Without a target on the command line, a window named in
// $XSCREENSAVER_WINDOW is the target (a locker that starts its saver with no
// arguments), else a window of its own.
void resolve_x11_target(X11_Options& options, std::string_view xscreensaver_window);

// Whether it draws on a window it was given, as a daemon runs it: values
// typed wrong then only warn.
bool x11_target_given(const X11_Options& options);

// For a daemon's run (--root, or its window from $XSCREENSAVER_WINDOW), the
// window drawn on, which the seed mixes in; nullopt for any other run.
std::optional<std::uint32_t> x11_daemon_window(const X11_Options& options, std::uint32_t window);

// A window id as X programs give it: 0x... (hexadecimal) or decimal, above 0
// and within 32 bits; nullopt otherwise.
std::optional<std::uint32_t> parse_window_id(std::string_view text);

} // namespace spirelle::x11
