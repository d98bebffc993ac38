#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "saver/frame_pacer.h"
#include "seams/surface.h"
#include "settings/settings.h"

// The command line of the Linux program `spirelle` and how it maps onto the
// settings. Every option takes one dash or two, and a value either as the
// next argument or after '=' (--tubes=300). A later option overrides an
// earlier one, so that a settings program may append to a fixed command.
//
// A value typed wrong (a number out of its range, a colour that is no colour)
// is not the same fault everywhere: a daemon that runs the program on its
// window only shows "crashed" for a failed start, so there the value gets a
// warning and the nearest end of its range (or its default), while a program
// started by hand in a window of its own refuses it. An unknown option, or
// one without its value, is refused everywhere.
namespace spirelle {

enum class Hack_Target {
    Own_Window, // a window of its own, --geometry WxH
    Root,       // $XSCREENSAVER_WINDOW, else the root window
    Window_Id,  // a window named on the command line
};

// -geometry's position: the offset of the window's left (or right) and top
// (or bottom) edge from the same edge of the screen.
struct Window_Position {
    std::int32_t x = 0, y = 0;
    bool from_right = false, from_bottom = false;

    friend bool operator==(const Window_Position&, const Window_Position&) = default;
};

struct Hack_Options {
    Hack_Target target = Hack_Target::Own_Window;
    bool target_given = false;   // --root, --window or --window-id was given
    bool root = false;           // --root was given: a daemon's command line
    std::uint32_t window_id = 0; // Window_Id only
    std::int32_t width = 1280, height = 720;
    std::optional<Window_Position> position;
    std::string display;      // -display; empty: $DISPLAY
    std::int64_t frames = -1; // -1 draws until ended
    bool show_fps = false;
    bool help = false, version = false, add_to_xscreensaver = false;
    bool read_settings_file = true;       // --no-settings-file: the options and the defaults alone
    bool wayland = false;                 // --wayland: the Wayland compositor of $WAYLAND_DISPLAY
    bool display_given = false;           // -display was given: X11
    bool background_way = false;          // --background without a colour: a live background
    std::string output;                   // --output NAME: the primary output (Wayland)
    std::optional<std::uint32_t> seed;    // else fixed, or from the time under a daemon
    std::optional<std::int64_t> delay_us; // else the settings' frame rate
    std::optional<std::int16_t> tubes, wavelength, twirl;
    std::optional<bool> auto_twirl;
    // Colours as given: "#RRGGBB" (checked here) or a colour name for the display.
    std::optional<std::string> from, to, background;

    friend bool operator==(const Hack_Options&, const Hack_Options&) = default;
};

// A value typed wrong, and what is used instead of it when the run goes on.
struct Hack_Problem {
    std::string message; // one line, without the program's name
    std::string used;    // "500", "the default, 300"

    friend bool operator==(const Hack_Problem&, const Hack_Problem&) = default;
};

// The options; `error` (one line, without the program's name) when the
// command line cannot be used at all; `problems` for values typed wrong, each
// already replaced in `options` by what `used` says.
struct Hack_Parse {
    Hack_Options options;
    std::string error;
    std::vector<Hack_Problem> problems;
};
Hack_Parse parse_hack_options(const std::vector<std::string>& args); // without argv[0]

// Without a target on the command line, a window named in
// $XSCREENSAVER_WINDOW is the target (a locker that starts its saver with no
// arguments), else a window of its own.
void resolve_hack_target(Hack_Options& options, std::string_view xscreensaver_window);

// Which display the program draws on: an X11 option (--root, --window-id,
// -display) or $XSCREENSAVER_WINDOW means X11; otherwise --wayland, or
// $WAYLAND_DISPLAY set, means Wayland; with neither, X11.
bool wayland_chosen(const Hack_Options& options, std::string_view xscreensaver_window,
                    std::string_view wayland_display);

// Whether values typed wrong only warn: the program draws on a window it was
// given, as a daemon runs it.
bool hack_values_lenient(const Hack_Options& options);

// The warning line for a problem when the run goes on.
std::string hack_warning(const Hack_Problem& problem);

// The --help text: every option with its range.
std::string hack_usage();

// The --version line.
std::string hack_version();

// A window id as X programs give it: 0x... (hexadecimal) or decimal, above 0
// and within 32 bits; nullopt otherwise.
std::optional<std::uint32_t> parse_window_id(std::string_view text);

// "#RRGGBB" as 0x00BBGGRR; nullopt for anything else.
std::optional<Colour> parse_hex_colour(std::string_view text);

// Spirelle.ini of the Linux program: $XDG_CONFIG_HOME/spirelle/Spirelle.ini,
// where an unset, empty or relative XDG_CONFIG_HOME means $HOME/.config.
// Empty when neither gives a folder.
std::string hack_settings_path(std::string_view xdg_config_home, std::string_view home);

// Looks a colour name up (the display's colour database); nullopt when unknown.
using Colour_Lookup = std::function<std::optional<Colour>(const std::string& name)>;

// Overrides the settings with the options given, one to one. A colour name
// that is unknown is a problem, and that colour's default is used.
std::vector<Hack_Problem> apply_hack_options(Settings& settings, const Hack_Options& options,
                                             const Colour_Lookup& lookup);

// The time between frames: --delay when given, else the settings' frame rate.
Frame_Period hack_frame_period(const Hack_Options& options, const Settings& settings);

// The generator's first state: --seed N a sequence of its own for each N (0:
// the Windows saver's fixed start); without --seed, a run by a daemon (--root,
// or its window from $XSCREENSAVER_WINDOW) mixes the time and the window so
// that each start and each screen differ, and any other run the fixed start.
std::uint32_t hack_random_state(const Hack_Options& options, std::uint64_t time_ns,
                                std::uint32_t window);

} // namespace spirelle
