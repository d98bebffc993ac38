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
namespace spirelle {

enum class Hack_Target {
    Own_Window, // a window of its own, --geometry WxH
    Root,       // $XSCREENSAVER_WINDOW, else the root window
    Window_Id,  // a window named on the command line
};

struct Hack_Options {
    Hack_Target target = Hack_Target::Own_Window;
    std::uint32_t window_id = 0; // Window_Id only
    std::int32_t width = 1280, height = 720;
    std::int64_t frames = -1; // -1 draws until ended
    bool show_fps = false;
    bool help = false;
    std::optional<std::int64_t> delay_us; // else the settings' frame rate
    std::optional<std::int16_t> tubes, wavelength, twirl;
    std::optional<bool> auto_twirl;
    // Colours as given: "#RRGGBB" (checked here) or a colour name for the display.
    std::optional<std::string> from, to, background;
};

// The options, or a one-line message (without the program's name) on error.
struct Hack_Parse {
    Hack_Options options;
    std::string error;
};
Hack_Parse parse_hack_options(const std::vector<std::string>& args); // without argv[0]

// The --help text: every option with its range.
std::string hack_usage();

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

// Overrides the settings with the options given, one to one. Returns a one-line
// message when a colour name is unknown (the settings are then not to be used).
std::string apply_hack_options(Settings& settings, const Hack_Options& options,
                               const Colour_Lookup& lookup);

// The time between frames: --delay when given, else the settings' frame rate.
Frame_Period hack_frame_period(const Hack_Options& options, const Settings& settings);

} // namespace spirelle
