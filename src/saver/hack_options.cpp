/*
 * Parses the command line into Hack_Options and later lays those options over the loaded settings.
 * parse_hack_options finds each argument in a table whose entries check and store their own value,
 * and it stops at the first error message. Options that override a setting stay optional, so
 * apply_hack_options and hack_frame_period can tell a given value from an absent one. Colour names
 * pass through unresolved until apply_hack_options is handed a lookup.
 */
#include "saver/hack_options.h"

#include <charconv>

namespace spirelle {

namespace {

constexpr std::int64_t Max_Frames = 100'000'000;
constexpr std::int64_t Max_Delay_Us = 1'000'000;
constexpr std::int64_t Max_Window_Side = 32767; // the field's coordinates are 16-bit

// Accepts the text only if all of it is one decimal number in range. A leading minus is read, but
// a plus sign, a space or trailing characters are refused, and a number too large for 64 bits
// comes back as an error from from_chars.
std::optional<std::int64_t> whole_number(std::string_view text, std::int64_t min,
                                         std::int64_t max) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end || v < min || v > max) return std::nullopt;
    return v;
}

std::string range_error(std::string_view option, std::int64_t min, std::int64_t max,
                        std::string_view value) {
    return "--" + std::string(option) + " must be a whole number from " + std::to_string(min) +
           " to " + std::to_string(max) + ", not '" + std::string(value) + "'";
}

// Sets `field` from a whole number within min..max, or says why not.
template <typename T>
std::string set_number(std::optional<T>& field, std::string_view option, std::string_view value,
                       std::int64_t min, std::int64_t max) {
    // On failure the field keeps what an earlier option gave it. The caller's min and max must fit
    // T, since the cast below does not check.
    const auto v = whole_number(value, min, max);
    if (!v) return range_error(option, min, max, value);
    field = static_cast<T>(*v);
    return {};
}

std::string set_colour(std::optional<std::string>& field, std::string_view option,
                       std::string_view value) {
    // A text starting with '#' can be judged now, so a bad one is reported as a usage error. A
    // name is only checked for being non-empty, which apply_hack_options relies on when it reads
    // the first character.
    if (value.empty() || (value.front() == '#' && !parse_hex_colour(value)))
        return "--" + std::string(option) + " must be #RRGGBB or a colour name, not '" +
               std::string(value) + "'";
    field = std::string(value);
    return {};
}

std::string set_geometry(Hack_Options& o, std::string_view value) {
    // Splits at the first lower-case 'x': 800x600 gives 800 and 600, while 1x2x3 leaves "2x3" for
    // the height, which whole_number refuses. Neither side is stored unless both are good.
    const auto x = value.find('x');
    const auto w = x == std::string_view::npos
                       ? std::nullopt
                       : whole_number(value.substr(0, x), 1, Max_Window_Side);
    const auto h = x == std::string_view::npos
                       ? std::nullopt
                       : whole_number(value.substr(x + 1), 1, Max_Window_Side);
    if (!w || !h)
        return "--geometry must be WxH, each 1 to 32767 pixels, not '" + std::string(value) + "'";
    o.width = static_cast<std::int32_t>(*w);
    o.height = static_cast<std::int32_t>(*h);
    return {};
}

// One row of the option table. apply returns an empty string on success and a message otherwise;
// for an option without a value it is called with an empty view.
struct Option {
    std::string_view name;
    bool takes_value;
    std::string (*apply)(Hack_Options&, std::string_view value);
};

// The three target options write the same field, so the last one given wins. Names stand here
// without dashes, as parse_hack_options strips them before comparing.
constexpr Option Options[] = {
    {"root", false,
     [](Hack_Options& o, std::string_view) {
         o.target = Hack_Target::Root;
         return std::string();
     }},
    {"window", false,
     [](Hack_Options& o, std::string_view) {
         o.target = Hack_Target::Own_Window;
         return std::string();
     }},
    {"window-id", true,
     [](Hack_Options& o, std::string_view v) {
         const auto id = parse_window_id(v);
         if (!id)
             return "--window-id must be a window id (0x... or decimal), not '" + std::string(v) +
                    "'";
         // Set only once the id has parsed, so Window_Id is never chosen without a non-zero
         // window_id.
         o.target = Hack_Target::Window_Id;
         o.window_id = *id;
         return std::string();
     }},
    {"geometry", true, set_geometry},
    {"frames", true,
     [](Hack_Options& o, std::string_view v) {
         // frames is a plain number with -1 for no limit, so set_number fills a temporary and a
         // rejected value leaves frames alone.
         std::optional<std::int64_t> n;
         std::string error = set_number(n, "frames", v, 0, Max_Frames);
         if (n) o.frames = *n;
         return error;
     }},
    {"fps", false,
     [](Hack_Options& o, std::string_view) {
         o.show_fps = true;
         return std::string();
     }},
    {"help", false,
     [](Hack_Options& o, std::string_view) {
         o.help = true;
         return std::string();
     }},
    {"h", false,
     [](Hack_Options& o, std::string_view) {
         o.help = true;
         return std::string();
     }},
    {"delay", true,
     [](Hack_Options& o, std::string_view v) {
         return set_number(o.delay_us, "delay", v, 0, Max_Delay_Us);
     }},
    {"tubes", true,
     [](Hack_Options& o, std::string_view v) { return set_number(o.tubes, "tubes", v, 200, 500); }},
    {"wavelength", true,
     [](Hack_Options& o, std::string_view v) {
         return set_number(o.wavelength, "wavelength", v, 160, 500);
     }},
    {"twirl", true,
     [](Hack_Options& o, std::string_view v) { return set_number(o.twirl, "twirl", v, -10, 10); }},
    {"auto-twirl", false,
     [](Hack_Options& o, std::string_view) {
         o.auto_twirl = true;
         return std::string();
     }},
    {"no-auto-twirl", false,
     [](Hack_Options& o, std::string_view) {
         o.auto_twirl = false;
         return std::string();
     }},
    {"from", true,
     [](Hack_Options& o, std::string_view v) { return set_colour(o.from, "from", v); }},
    {"to", true, [](Hack_Options& o, std::string_view v) { return set_colour(o.to, "to", v); }},
    {"background", true,
     [](Hack_Options& o, std::string_view v) { return set_colour(o.background, "background", v); }},
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Hack_Parse parse_hack_options(const std::vector<std::string>& args) {
    Hack_Parse out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view name = arg;
        // The two-dash test must come first, because "--" also starts with "-". A bare "-" or "--"
        // leaves an empty name, reported below as unknown.
        if (name.starts_with("--"))
            name.remove_prefix(2);
        else if (name.starts_with("-"))
            name.remove_prefix(1);
        else {
            out.error = "unexpected argument '" + args[i] + "'";
            return out;
        }
        std::optional<std::string_view> value;
        // The value is cut out before name is shortened, as both come from the same view.
        // "--tubes=" gives an empty value rather than none, so it gets a range error and does not
        // consume the next argument.
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const Option* option = nullptr;
        for (const Option& o : Options)
            if (o.name == name) option = &o;
        if (!option || name.empty()) {
            out.error = "unknown option '" + args[i] + "' (--help lists them)";
            return out;
        }
        if (!option->takes_value && value) {
            out.error = "--" + std::string(name) + " takes no value";
            return out;
        }
        if (option->takes_value && !value) {
            if (i + 1 >= args.size()) {
                out.error = "--" + std::string(name) + " needs a value";
                return out;
            }
            // The next argument is taken whatever it looks like, so that "--twirl -5" works; it
            // also means "--tubes --fps" reads "--fps" as the number and fails.
            value = args[++i];
        }
        out.error = option->apply(out.options, value.value_or(std::string_view{}));
        if (!out.error.empty()) return out;
    }
    return out;
}

std::string hack_usage() {
    // The ranges and defaults are typed out here by hand, so a change to a limit in the table or
    // to a default in Hack_Options has to be repeated in this text.
    return "usage: spirelle [options]   (one dash or two; --name VALUE or --name=VALUE)\n"
           "Coloured rings fly outward from the centre, each leaving a tube of circles.\n"
           "  --window            a window of its own (the default); q or Esc ends it\n"
           "  --geometry WxH      the size of that window, 1 to 32767 each (1280x720)\n"
           "  --root              draw on $XSCREENSAVER_WINDOW, else on the root window\n"
           "  --window-id ID      draw into the window ID (0x... or decimal)\n"
           "  --frames N          draw N frames (0 to 100000000), then keep the picture\n"
           "  --delay US          microseconds between frames, 0 to 1000000 (0: unpaced;\n"
           "                      default: the frame rate of the settings, 60 a second)\n"
           "  --fps               show the frames per second in a corner\n"
           "  --tubes N           number of rings, 200 to 500\n"
           "  --wavelength N      colour wavelength, 160 to 500\n"
           "  --twirl N           twirl, -10 to 10\n"
           "  --auto-twirl, --no-auto-twirl   turn the twirl by itself, or not\n"
           "  --from C, --to C    the rings' colour range, #RRGGBB or a colour name\n"
           "  --background C      the background colour\n"
           "  --help              this text\n"
           "Settings are read from $XDG_CONFIG_HOME/spirelle/Spirelle.ini (default\n"
           "~/.config/spirelle/), the same file as on Windows; options override it.\n"
           "Music is not played on Linux. SIGTERM or SIGINT ends the program.\n";
}

std::optional<std::uint32_t> parse_window_id(std::string_view text) {
    int base = 10;
    // from_chars does not accept a 0x prefix even in base 16, so it is removed first; 0x1a00003
    // then reads as 27262979. A lone "0x" leaves nothing and is refused.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    // Wider than the result, so a value just past 32 bits is seen by the range test instead of
    // being cut. Being unsigned, it also makes from_chars refuse a minus sign.
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v, base);
    if (text.empty() || ec != std::errc() || p != end || v == 0 || v > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::optional<Colour> parse_hex_colour(std::string_view text) {
    if (text.size() != 7 || text.front() != '#') return std::nullopt;
    int byte[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = hex_digit(text[1 + 2 * i]), lo = hex_digit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        byte[i] = hi * 16 + lo;
    }
    // Red ends up in the lowest byte: "#FF8000" gives bytes 255, 128, 0 and so 0x000080FF.
    return static_cast<Colour>(byte[0] | byte[1] << 8 | byte[2] << 16);
}

std::string hack_settings_path(std::string_view xdg_config_home, std::string_view home) {
    const auto in = [](std::string_view folder, std::string_view rest) {
        // Trailing slashes go so that the join adds exactly one, but a folder of "/" alone is kept
        // and gets no second slash.
        while (folder.size() > 1 && folder.back() == '/')
            folder.remove_suffix(1);
        return std::string(folder) + (folder == "/" ? "" : "/") + std::string(rest);
    };
    if (xdg_config_home.starts_with('/')) return in(xdg_config_home, "spirelle/Spirelle.ini");
    if (home.starts_with('/')) return in(home, ".config/spirelle/Spirelle.ini");
    return {};
}

std::string apply_hack_options(Settings& settings, const Hack_Options& options,
                               const Colour_Lookup& lookup) {
    if (options.tubes) settings.Tube_Count = *options.tubes;
    if (options.wavelength) settings.Wave_Len = *options.wavelength;
    if (options.twirl) settings.Twirl_Degree = *options.twirl;
    if (options.auto_twirl) settings.Twirl_Auto = *options.auto_twirl ? 1 : 0;
    // The order is that of the indices of Ring_Color, so the two must change together.
    const std::optional<std::string>* colours[3] = {&options.from, &options.to,
                                                    &options.background};
    for (int i = 0; i < 3; ++i) {
        if (!*colours[i]) continue;
        const std::string& text = **colours[i];
        std::optional<Colour> c = parse_hex_colour(text);
        // Only names reach the lookup. An unknown one returns at once, with the numbers and any
        // earlier colours already written to settings.
        if (!c && text.front() != '#') c = lookup(text);
        if (!c) return "unknown colour '" + text + "'";
        settings.Ring_Color[i] = static_cast<std::int32_t>(*c);
    }
    return {};
}

Frame_Period hack_frame_period(const Hack_Options& options, const Settings& settings) {
    // Tests whether a delay was given, not its value, so --delay 0 is used as such and does not
    // fall back to the frame rate.
    if (options.delay_us) return Frame_Period::every_us(*options.delay_us);
    return Frame_Period::per_second(settings.Frame_Rate);
}

} // namespace spirelle
