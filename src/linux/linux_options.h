#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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
// The options here are the portable ones, the same whatever draws the
// picture; each back end (linux/back_end.h) adds a table of its own for where
// it draws (X11: --root, --window-id, -display), read by the same parser.
//
// A value typed wrong (a number out of its range, a colour that is no colour)
// is not the same fault everywhere: a daemon that runs the program on its
// window only shows "crashed" for a failed start, so there the value gets a
// warning and the nearest end of its range (or its default), while a program
// started by hand in a window of its own refuses it. An unknown option, or
// one without its value, is refused everywhere.
namespace spirelle {

// -geometry's position: the offset of the window's left (or right) and top
// (or bottom) edge from the same edge of the screen.
struct Window_Position {
    std::int32_t x = 0, y = 0;
    bool from_right = false, from_bottom = false;

    friend bool operator==(const Window_Position&, const Window_Position&) = default;
};

// The size of a window of its own unless --geometry says.
inline constexpr std::int32_t Own_Window_Width = 1280, Own_Window_Height = 720;

struct Linux_Options {
    bool own_window = false; // --window was given
    bool background_alone =
        false; // --background last, without a colour: a live background (Wayland)
    std::int32_t width = Own_Window_Width, height = Own_Window_Height;
    std::optional<Window_Position> position;
    std::int64_t frames = -1; // -1 draws until ended
    bool show_fps = false;
    bool help = false, version = false, add_to_xscreensaver = false;
    bool read_settings_file = true;       // --no-settings-file: the options and the defaults alone
    std::optional<std::uint32_t> seed;    // else fixed, or from the time under a daemon
    std::optional<std::int64_t> delay_us; // else the settings' frame rate
    std::optional<std::int16_t> tubes, wavelength, twirl;
    std::optional<bool> auto_twirl;
    // Colours as given: "#RRGGBB" (checked here) or a colour name for the display.
    std::optional<std::string> from, to, background;

    friend bool operator==(const Linux_Options&, const Linux_Options&) = default;
};

// A value typed wrong, and what is used instead of it when the run goes on.
struct Option_Problem {
    std::string message; // one line, without the program's name
    std::string used;    // "500", "the default, 300"

    friend bool operator==(const Option_Problem&, const Option_Problem&) = default;
};

// The options; `error` (one line, without the program's name) when the
// command line cannot be used at all; `problems` for values typed wrong, each
// already replaced by what `used` says.
struct Linux_Parse {
    Linux_Options options;
    std::string error;
    std::vector<Option_Problem> problems;
};

// One option of a table: its name without dashes, whether a value follows,
// and what it does (a back end's options write into its own record).
struct Option {
    std::string_view name;
    bool takes_value;
    std::function<void(Linux_Parse&, std::string_view value)> apply;
};

// A back end's options, and its check once every option was read without an
// error (a target of its own against --window, say): it may set `error`.
struct Option_Group {
    std::vector<Option> options;
    std::function<void(Linux_Parse&)> check;
};

// The portable options and those of every group, in the order given (without argv[0]).
Linux_Parse parse_linux_options(const std::vector<std::string>& args,
                                std::span<const Option_Group* const> groups = {});

// The warning line for a problem when the run goes on.
std::string option_warning(const Option_Problem& problem);

// The --help text: every option with its range; `targets` are the back ends'
// lines after --geometry's, `taken` their lines after --help's.
std::string linux_usage(std::string_view targets, std::string_view taken);

// The --version line.
std::string linux_version();

// "#RRGGBB" as 0x00BBGGRR; nullopt for anything else.
std::optional<Colour> parse_hex_colour(std::string_view text);

// Spirelle.ini of the Linux program: $XDG_CONFIG_HOME/spirelle/Spirelle.ini,
// where an unset, empty or relative XDG_CONFIG_HOME means $HOME/.config.
// Empty when neither gives a folder.
std::string linux_settings_path(std::string_view xdg_config_home, std::string_view home);

// Looks a colour name up (the display's colour database); nullopt when unknown.
using Colour_Lookup = std::function<std::optional<Colour>(const std::string& name)>;

// Overrides the settings with the options given, one to one. A colour name
// that is unknown is a problem, and that colour's default is used.
std::vector<Option_Problem> apply_linux_options(Settings& settings, const Linux_Options& options,
                                                const Colour_Lookup& lookup);

// The time between frames: --delay when given, else the settings' frame rate.
Frame_Period linux_frame_period(const Linux_Options& options, const Settings& settings);

// The generator's first state: --seed N a sequence of its own for each N (0:
// the Windows saver's fixed start); without --seed, a run by a daemon (the
// back end gives the id of the daemon's window, or of its output) mixes the
// time and that id so that each start and each screen differ, and any other
// run the fixed start.
std::uint32_t linux_random_state(const Linux_Options& options,
                                 std::optional<std::uint32_t> daemon_surface,
                                 std::uint64_t time_ns);

} // namespace spirelle
