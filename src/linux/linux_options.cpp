/*
 * Turns the command line into options, a list of problems and at most one error. Each word is
 * looked up in the portable table and then in the groups passed in, and the option found applies
 * its value to the parse. A value that cannot be used becomes a problem with a substitute, while
 * an unknown option or a missing value becomes an error and ends the parse. The options are laid
 * over the settings in a later step, because colour names need a lookup that the parse does not
 * have. The help text takes its limits from the same constants and settings table as the checks.
 */
#include "linux/linux_options.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "base/random.h"
#include "dialog/dialog_texts.h"
#include "saver/ring_field.h"
#include "settings/convert.h"
#include "settings/settings_table.h"

namespace spirelle {

namespace {

constexpr std::int64_t Max_Delay_Us = 1'000'000;
// The largest std::uint32_t, so the cast in set_number loses nothing of a seed.
constexpr std::int64_t Max_Seed = 0xFFFFFFFF;

// Reads a whole number within min..max into `field`. Out of the range, the
// nearest end is used; any other text gives `fallback` (the setting's default,
// or nullopt for "not given"), as `fallback_text` says.
template <typename T>
void set_number(Linux_Parse& p, std::optional<T>& field, std::string_view option,
                std::string_view value, std::int64_t min, std::int64_t max,
                std::optional<T> fallback, std::string fallback_text) {
    const auto v = plain_integer(value);
    if (v && *v >= min && *v <= max) {
        field = static_cast<T>(*v);
        return;
    }
    std::string used = std::move(fallback_text);
    // A number was read but lies outside the range. With --delay 2000000 the field becomes
    // 1000000, and the warning names 1000000 as the value used.
    if (v) {
        const std::int64_t nearest = *v < min ? min : max;
        field = static_cast<T>(nearest);
        used = std::to_string(nearest);
    } else {
        field = fallback;
    }
    p.problems.push_back({whole_number_message(option, min, max, value), std::move(used)});
}

// A setting's option: its range and default are the table's.
void set_setting(Linux_Parse& p, std::optional<std::int16_t>& field, Setting id,
                 std::string_view value) {
    // Only for settings whose row has both an option name and a range, since both are used
    // unchecked.
    const Setting_Row& row = setting_row(id);
    const auto fallback = static_cast<std::int16_t>(row.default_value);
    // The fallback is a real value and not nullopt, so text that is no number still overrides the
    // settings file, with the table's default.
    set_number<std::int16_t>(p, field, row.option, value, row.range->min, row.range->max, fallback,
                             "the default, " + std::to_string(fallback));
}

// A colour setting's default in the table, as an option writes it and as a
// warning names it.
struct Colour_Default {
    Colour colour;
    std::string hex, name;
};

Colour_Default colour_default(Setting id) {
    const auto c = static_cast<Colour>(setting_row(id).default_value);
    // Room for '#', six digits and the closing zero.
    char hex[8];
    // Red is the lowest byte of a Colour, so 0x0000FF is written #FF0000.
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu);
    // Only the name for the warning becomes a word. The hex form stays, because it is stored as if
    // the user had typed it and parse_hex_colour must read it back.
    return {c, hex, c == 0xFFFFFF ? "white" : c == 0 ? "black" : hex};
}

void set_colour(Linux_Parse& p, std::optional<std::string>& field, std::string_view option,
                std::string_view value, Setting id) {
    // Text that starts with '#' can be judged here. Any other text is kept as a name, and
    // apply_linux_options finds out whether it is known.
    if (value.empty() || (value.front() == '#' && !parse_hex_colour(value))) {
        p.problems.push_back({"--" + std::string(option) +
                                  " must be #RRGGBB or a colour name, not '" + std::string(value) +
                                  "'",
                              "the default, " + colour_default(id).name});
        field = colour_default(id).hex;
        return;
    }
    field = std::string(value);
}

// X's geometry: [=][WxH][{+-}X{+-}Y], where a '-' offset counts from the right
// or bottom edge.
bool read_geometry(Linux_Options& o, std::string_view value) {
    if (value.starts_with('=')) value.remove_prefix(1);
    // The first sign parts the size from the place: 800x600+10-20 gives "800x600" and "+10-20".
    // Without a sign the whole text is the size.
    const std::size_t offsets = value.find_first_of("+-");
    const std::string_view size = value.substr(0, offsets);
    const std::string_view at =
        offsets == std::string_view::npos ? std::string_view{} : value.substr(offsets);
    if (size.empty() && at.empty()) return false;
    // Starts from the size already set, so a value with a place alone, such as +10+20, keeps it.
    // Working on copies leaves `o` untouched when a later part is refused.
    std::int32_t width = o.width, height = o.height;
    if (!size.empty()) {
        const auto wh = plain_size(size, Max_Field_Side);
        if (!wh) return false;
        width = wh->width;
        height = wh->height;
    }
    std::optional<Window_Position> position;
    if (!at.empty()) {
        // The search starts after the first sign, so it finds the one that opens the second
        // offset. A single offset is refused.
        const std::size_t second = at.find_first_of("+-", 1);
        if (second == std::string_view::npos) return false;
        const auto digits_of = [](std::string_view t) {
            // Asking for a digit right after the sign refuses a doubled sign, as in +5+-3. The
            // test for empty text comes first, so that t[1] exists.
            return t.substr(1).empty() || !std::isdigit(static_cast<unsigned char>(t[1]))
                       ? std::nullopt
                       : plain_whole_number(t.substr(1), 0, Max_Field_Side);
        };
        const auto x = digits_of(at.substr(0, second)), y = digits_of(at.substr(second));
        if (!x || !y) return false;
        // The signs are kept apart from the distances: +10-20 is 10 from the left and 20 from the
        // bottom.
        position = Window_Position{static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y),
                                   at.front() == '-', at[second] == '-'};
    }
    // Reached only when each part was understood. A value without a place also clears the place of
    // an earlier --geometry.
    o.width = width;
    o.height = height;
    o.position = position;
    return true;
}

// A value that is refused resets size and place together, including what an earlier --geometry had
// set.
void set_geometry(Linux_Parse& p, std::string_view value) {
    Linux_Options& o = p.options;
    if (read_geometry(o, value)) return;
    o.width = Own_Window_Width;
    o.height = Own_Window_Height;
    o.position.reset();
    p.problems.push_back({"--geometry must be WxH or WxH+X+Y, each side 1 to " +
                              std::to_string(Max_Field_Side) + " pixels, not '" +
                              std::string(value) + "'",
                          "the default, " + std::to_string(Own_Window_Width) + "x" +
                              std::to_string(Own_Window_Height)});
}

// Built on the first call and kept for the whole run, so the pointers that find_option returns
// into it stay good. Where several options write one field, the last one on the command line wins.
const std::vector<Option>& portable_options() {
    static const std::vector<Option> options = {
        {"window", false, [](Linux_Parse& p, std::string_view) { p.options.own_window = true; }},
        {"geometry", true, set_geometry},
        {"frames", true,
         [](Linux_Parse& p, std::string_view v) {
             // The frames field is a plain number in which -1 means no end, so the result passes
             // through a local optional. Text that is no number gives -1, and a number above
             // Max_Frames gives Max_Frames.
             std::optional<std::int64_t> n;
             set_number<std::int64_t>(p, n, "frames", v, 0, Max_Frames, -1, "no end");
             p.options.frames = n.value_or(-1);
         }},
        {"fps", false, [](Linux_Parse& p, std::string_view) { p.options.show_fps = true; }},
        {"no-fps", false, [](Linux_Parse& p, std::string_view) { p.options.show_fps = false; }},
        {"help", false, [](Linux_Parse& p, std::string_view) { p.options.help = true; }},
        {"h", false, [](Linux_Parse& p, std::string_view) { p.options.help = true; }},
        {"version", false, [](Linux_Parse& p, std::string_view) { p.options.version = true; }},
        {"add-to-xscreensaver", false,
         [](Linux_Parse& p, std::string_view) { p.options.add_to_xscreensaver = true; }},
        {"no-settings-file", false,
         [](Linux_Parse& p, std::string_view) { p.options.read_settings_file = false; }},
        {"seed", true,
         [](Linux_Parse& p, std::string_view v) {
             // A seed that is no number counts as not given, so linux_random_state goes on to its
             // next choice.
             set_number<std::uint32_t>(p, p.options.seed, "seed", v, 0, Max_Seed, std::nullopt,
                                       "none");
         }},
        {"delay", true,
         [](Linux_Parse& p, std::string_view v) {
             // Nullopt leaves the pace to the settings' frame rate, which linux_frame_period uses
             // when no delay is given.
             set_number<std::int64_t>(p, p.options.delay_us, "delay", v, 0, Max_Delay_Us,
                                      std::nullopt, "the frame rate of the settings");
         }},
        {setting_row(Setting::Tube_Count).option, true,
         [](Linux_Parse& p, std::string_view v) {
             set_setting(p, p.options.tubes, Setting::Tube_Count, v);
         }},
        {setting_row(Setting::Wave_Len).option, true,
         [](Linux_Parse& p, std::string_view v) {
             set_setting(p, p.options.wavelength, Setting::Wave_Len, v);
         }},
        {setting_row(Setting::Twirl_Degree).option, true,
         [](Linux_Parse& p, std::string_view v) {
             set_setting(p, p.options.twirl, Setting::Twirl_Degree, v);
         }},
        {"auto-twirl", false,
         [](Linux_Parse& p, std::string_view) { p.options.auto_twirl = true; }},
        {"no-auto-twirl", false,
         [](Linux_Parse& p, std::string_view) { p.options.auto_twirl = false; }},
        {"from", true,
         [](Linux_Parse& p, std::string_view v) {
             set_colour(p, p.options.from, "from", v, Setting::From);
         }},
        {"fg", true,
         [](Linux_Parse& p, std::string_view v) {
             // Writes the same field as --from; the name is passed along so that a warning quotes
             // the option the user typed.
             set_colour(p, p.options.from, "fg", v, Setting::From);
         }},
        {"foreground", true,
         [](Linux_Parse& p, std::string_view v) {
             set_colour(p, p.options.from, "foreground", v, Setting::From);
         }},
        {"to", true,
         [](Linux_Parse& p, std::string_view v) {
             set_colour(p, p.options.to, "to", v, Setting::To);
         }},
        {"background", true,
         [](Linux_Parse& p, std::string_view v) {
             // Runs only with a value, because parse_linux_options deals with a bare --background
             // at the end by itself.
             set_colour(p, p.options.background, "background", v, Setting::Background);
         }},
        {"bg", true,
         [](Linux_Parse& p, std::string_view v) {
             set_colour(p, p.options.background, "bg", v, Setting::Background);
         }},
    };
    return options;
}

// The portable table is searched first, so a group's option with the same name as a portable one
// is never reached. Names must match exactly, including case. The result may point into a group,
// which must outlive it.
const Option* find_option(std::string_view name, std::span<const Option_Group* const> groups) {
    for (const Option& o : portable_options())
        if (o.name == name) return &o;
    for (const Option_Group* group : groups)
        for (const Option& o : group->options)
            if (o.name == name) return &o;
    return nullptr;
}

// The settings that options set to a number, in the order of --help.
constexpr Setting Number_Settings[] = {Setting::Tube_Count, Setting::Wave_Len,
                                       Setting::Twirl_Degree};

// Their --help lines: "  --tubes N           Tube count, 200 to 500".
std::string setting_option_lines() {
    std::string lines;
    for (const Setting id : Number_Settings) {
        const Setting_Row& row = setting_row(id);
        std::string line = "  --" + std::string(row.option) + " N";
        // Pads to 22 columns, and by at least one space when the option is longer. "  --tubes N"
        // has 11 characters and gets 11 spaces.
        line.resize(std::max<std::size_t>(line.size() + 1, 22), ' ');
        lines += line + std::string(dialog::setting_name(id)) + ", " +
                 std::to_string(row.range->min) + " to " + std::to_string(row.range->max) + "\n";
    }
    return lines;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Stops at the first error and returns what was gathered up to then, so the caller must look at
// `error` before using the options. Problems do not stop it; they pile up in the order of the
// words.
Linux_Parse parse_linux_options(const std::vector<std::string>& args,
                                std::span<const Option_Group* const> groups) {
    Linux_Parse out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view name = arg;
        if (name.starts_with("--"))
            name.remove_prefix(2);
        else if (name.starts_with("-"))
            name.remove_prefix(1);
        else {
            out.error = "unexpected argument '" + args[i] + "'";
            return out;
        }
        std::optional<std::string_view> value;
        // Only the first '=' splits, so a value may hold more of them: --geometry==800x600 passes
        // on "=800x600", which read_geometry accepts. An empty value, as in --seed=, still counts
        // as given and does not take the next word.
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // An empty name comes from a lone dash, a lone pair of dashes or --=x, and is reported as
        // unknown.
        const Option* option = name.empty() ? nullptr : find_option(name, groups);
        if (!option) {
            out.error = "unknown option '" + args[i] + "' (--help lists them)";
            return out;
        }
        if (!option->takes_value && value) {
            out.error = "--" + std::string(name) + " takes no value";
            return out;
        }
        // --background alone, as the last word, is the live background of a
        // Wayland desktop; with a value (the next word, whatever it is) it is
        // the colour.
        if (name == "background" && !value && i + 1 >= args.size()) {
            out.options.background_alone = true;
            continue;
        }
        if (option->takes_value && !value) {
            if (i + 1 >= args.size()) {
                out.error = "--" + std::string(name) + " needs a value";
                return out;
            }
            // The next word is the value even if it starts with a dash, so --from --fps takes
            // "--fps" as the colour's name. Moving `i` on keeps the word from being read again as
            // an option.
            value = args[++i];
        }
        // An option can also refuse by setting the error, which ends the parse like the errors
        // above.
        option->apply(out, value.value_or(std::string_view{}));
        if (!out.error.empty()) return out;
    }
    // The groups' checks wait until all words are read, so they can judge options together
    // whatever their order. A group without a check is passed over, and the first error ends the
    // round.
    for (const Option_Group* group : groups) {
        if (group->check) group->check(out);
        if (!out.error.empty()) return out;
    }
    return out;
}

// Joins the two halves of a problem into one line, so the message must not end in a full stop. For
// a seed that is no number the line ends "; using none".
std::string option_warning(const Option_Problem& problem) {
    return problem.message + "; using " + problem.used;
}

std::string linux_version() { return std::string("spirelle ") + SPIRELLE_VERSION; }

// `targets` and `taken` are put between finished lines, so each must be empty or end with its own
// newline. Limits and defaults built from the constants and the table follow any change there, but
// figures written inside the literals do not.
std::string linux_usage(std::string_view targets, std::string_view taken) {
    return std::string(
               "usage: spirelle [options]   (one dash or two; --name VALUE or --name=VALUE)\n"
               "Coloured rings fly outward from the centre, each leaving a tube of circles.\n"
               "  --window            a window of its own; q or Esc ends it (the default,\n"
               "                      unless $XSCREENSAVER_WINDOW names a window to draw on)\n"
               "  --geometry WxH[+X+Y]  its size, 1 to " +
               std::to_string(Max_Field_Side) + " each (" + std::to_string(Own_Window_Width) + "x" +
               std::to_string(Own_Window_Height) + "), and place\n" + std::string(targets) +
               "  --frames N          draw N frames (0 to " + std::to_string(Max_Frames) +
               "), then keep the picture\n"
               "  --delay US          microseconds between frames, 0 to " +
               std::to_string(Max_Delay_Us) +
               " (0: unpaced;\n"
               "                      default: the frame rate of the settings, " +
               std::to_string(static_cast<int>(setting_row(Setting::Frame_Rate).default_value)) +
               " a second)\n"
               "  --fps, --no-fps     show the frames per second in the bottom left corner\n") +
           setting_option_lines() +
           "  --auto-twirl, --no-auto-twirl   turn the twirl by itself, or not\n"
           "  --from C, --fg C    the first colour of the rings, #RRGGBB or a colour name\n"
           "  --to C              the second colour of the rings\n"
           "  --background C, --bg C   the background colour\n"
           "  --seed N            the start of the animation, 0 to " +
           std::to_string(Max_Seed) +
           " (0: the\n"
           "                      Windows saver's); default: new for each run under\n"
           "                      --root, else the Windows saver's\n"
           "  --no-settings-file  take no setting from the file: the options and the\n"
           "                      defaults alone (the settings page of xscreensaver)\n"
           "  --add-to-xscreensaver   add spirelle to the programs of ~/.xscreensaver\n"
           "  --version, --help   the version, this text\n" +
           std::string(taken) +
           "A value out of its range or not understood (--tubes 900, --bg notacolour)\n"
           "stops a run in a window of its own with status 2; on a window it is given\n"
           "(--root, --window-id, $XSCREENSAVER_WINDOW) it gets one warning, and the\n"
           "nearest end of the range or the default is used. An unknown option always\n"
           "gives status 2.\n"
           "Settings are read from $XDG_CONFIG_HOME/spirelle/Spirelle.ini (default\n"
           "~/.config/spirelle/), the same file as on Windows; options override it.\n"
           "The picture is at most the screen's size (at depth 24, 4 bytes a pixel: 8 MB\n"
           "for 1920x1080); beyond it, and when its memory cannot be had, the window\n"
           "shows the background. On an 8-bit display the colours are the nearest the\n"
           "colormap gives.\n"
           "Music is not played on Linux. SIGTERM or SIGINT ends the program.\n";
}

std::optional<Colour> parse_hex_colour(std::string_view text) {
    // Exactly '#' and six digits; the short form #FFF is refused.
    if (text.size() != 7 || text.front() != '#') return std::nullopt;
    int byte[3];
    for (int i = 0; i < 3; ++i) {
        // The pairs of digits stand at 1 and 2, 3 and 4, 5 and 6.
        const int hi = hex_digit(text[1 + 2 * i]), lo = hex_digit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        byte[i] = hi * 16 + lo;
    }
    // Red goes into the lowest byte, the reverse of the written order: #FF8000 becomes 0x0080FF.
    // This must stay the inverse of colour_default's hex text.
    return static_cast<Colour>(byte[0] | byte[1] << 8 | byte[2] << 16);
}

// A folder counts only if it is an absolute path, so an empty or relative $XDG_CONFIG_HOME falls
// through to the home folder. With neither usable the path is empty, and the caller has to expect
// that.
std::string linux_settings_path(std::string_view xdg_config_home, std::string_view home) {
    const auto in = [](std::string_view folder, std::string_view rest) {
        // Drops slashes at the end but leaves a lone "/" standing, which then gets no second
        // slash: "/home/u//" and "/home/u" give the same path.
        while (folder.size() > 1 && folder.back() == '/')
            folder.remove_suffix(1);
        return std::string(folder) + (folder == "/" ? "" : "/") + std::string(rest);
    };
    if (xdg_config_home.starts_with('/')) return in(xdg_config_home, "spirelle/Spirelle.ini");
    if (home.starts_with('/')) return in(home, ".config/spirelle/Spirelle.ini");
    return {};
}

// Overwrites only the settings whose option was given, so whatever `settings` held before stays
// for the rest. Call it after the file has been read, or the file would override the options.
std::vector<Option_Problem> apply_linux_options(Settings& settings, const Linux_Options& options,
                                                const Colour_Lookup& lookup) {
    std::vector<Option_Problem> problems;
    if (options.tubes) settings.Tube_Count = *options.tubes;
    if (options.wavelength) settings.Wave_Len = *options.wavelength;
    if (options.twirl) settings.Twirl_Degree = *options.twirl;
    // An optional holding false means --no-auto-twirl and stores 0; an empty one leaves the
    // setting alone.
    if (options.auto_twirl) settings.Twirl_Auto = *options.auto_twirl ? 1 : 0;
    // The order here, in `ids` and in Ring_Color must agree: 0 is from, 1 is to, 2 is the
    // background.
    const std::optional<std::string>* colours[3] = {&options.from, &options.to,
                                                    &options.background};
    constexpr Setting ids[3] = {Setting::From, Setting::To, Setting::Background};
    for (int i = 0; i < 3; ++i) {
        if (!*colours[i]) continue;
        const std::string& text = **colours[i];
        std::optional<Colour> c = parse_hex_colour(text);
        // Hex is tried first, and only text without '#' goes to the lookup. With an empty lookup
        // no name can be resolved, so each one gets its default and a problem.
        if (!c && !text.empty() && text.front() != '#' && lookup) c = lookup(text);
        if (!c) {
            const Colour_Default fallback = colour_default(ids[i]);
            problems.push_back({"unknown colour '" + text + "'", "the default, " + fallback.name});
            c = fallback.colour;
        }
        settings.Ring_Color[i] = static_cast<std::int32_t>(*c);
    }
    return problems;
}

// A given delay wins over the settings' frame rate. Zero is a given delay too, and does not fall
// back to the rate.
Frame_Period linux_frame_period(const Linux_Options& options, const Settings& settings) {
    if (options.delay_us) return Frame_Period::every_us(*options.delay_us);
    return Frame_Period::per_second(settings.Frame_Rate);
}

// The choices in order: the seed asked for, then a start that differs from run to run when a
// daemon surface is passed, then the fixed start, which repeats the same animation.
std::uint32_t linux_random_state(const Linux_Options& options,
                                 std::optional<std::uint32_t> daemon_surface,
                                 std::uint64_t time_ns) {
    if (options.seed) return seed_state(*options.seed);
    // The surface's number is mixed before it meets the time, and the result is mixed again, so
    // both affect the start. The mask keeps the low 24 bits.
    if (daemon_surface)
        return static_cast<std::uint32_t>(mixed_bits(time_ns ^ mixed_bits(*daemon_surface)) &
                                          0xFFFFFFu);
    return Random::Fixed_Start;
}

} // namespace spirelle
