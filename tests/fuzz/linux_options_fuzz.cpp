// The Linux program's command line: whatever the words, the options it keeps lie
// in their ranges, a value after '=' reads as the same value in the next word,
// window ids and #RRGGBB colours read back as written, the settings the options
// give stay in range, and adding the program to a ~/.xscreensaver of any content
// keeps every other line, lists it, and adds nothing a second time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/linux_command_line.h"
#include "fuzz_support.h"
#include "linux/linux_options.h"
#include "linux/x11/x11_options.h"
#include "linux/xscreensaver_list.h"
#include "settings/settings_table.h"

namespace {

using namespace spirelle;
using fuzz::check;
using fuzz::shown;
using x11::X11_Target;

using fakes::Command_Line;
using fakes::Command_Parse;
using fakes::parse_command_line;

// Options that take a value, aliases listed separately. check_both_forms picks an entry by a byte
// modulo the table's size, so adding or reordering entries changes what an existing input
// exercises.
constexpr std::string_view Value_Options[] = {
    "window-id", "geometry", "display", "frames", "seed", "delay",      "tubes",  "wavelength",
    "twirl",     "from",     "fg",      "to",     "bg",   "background", "visual", "foreground"};

// Splits at each newline and keeps empty words: "a\n\nb" gives "a", "" and "b", and empty input
// gives one empty word. Whatever follows the first max words is dropped.
std::vector<std::string> words(std::string_view in, std::size_t max) {
    std::vector<std::string> out;
    std::size_t begin = 0;
    // The bound includes in.size() so that a newline at the very end still yields its last empty
    // word; without one, begin ends at in.size() + 1 and the loop stops.
    while (begin <= in.size() && out.size() < max) {
        std::size_t end = in.find('\n', begin);
        if (end == std::string_view::npos) end = in.size();
        out.emplace_back(in.substr(begin, end - begin));
        begin = end + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args)
        out += shown(a) + " ";
    return out;
}

// An option that was not given holds no value and passes, so a range is asked only of what the
// parser kept.
template <typename T> bool within(const std::optional<T>& v, std::int64_t min, std::int64_t max) {
    return !v || (*v >= min && *v <= max);
}

// A parse that ends in an error is held only to its one-line message; its options are not looked
// at.
void check_ranges(const Command_Parse& p, const std::vector<std::string>& args) {
    if (!p.error.empty()) {
        check(p.error.find('\n') == std::string::npos, "an error is one line", joined(args));
        return;
    }
    const Command_Line& o = p.options;
    const std::string detail = joined(args);
    check(within(o.tubes, 200, 500) && within(o.wavelength, 160, 500) && within(o.twirl, -10, 10),
          "the ring settings lie in their ranges", detail);
    check(within(o.delay_us, 0, 1'000'000), "the delay lies in its range", detail);
    // -1 is the one negative count let through.
    check(o.frames == -1 || (o.frames >= 0 && o.frames <= 100'000'000),
          "the frame count lies in its range", detail);
    check(o.width >= 1 && o.width <= 32767 && o.height >= 1 && o.height <= 32767,
          "the window's sides lie in their range", detail);
    check(!o.position || (o.position->x >= 0 && o.position->x <= 32767 && o.position->y >= 0 &&
                          o.position->y <= 32767),
          "the window's place lies in its range", detail);
    check(o.target != X11_Target::Window_Id || o.window_id != 0, "a window id names a window",
          detail);
    // A leading '#' commits the text to parse_hex_colour; any other text that is not empty passes
    // as a name, since no display is asked here whether the name exists.
    for (const auto* colour : {&o.from, &o.to, &o.background})
        check(!*colour || (!(*colour)->empty() &&
                           ((*colour)->front() != '#' || parse_hex_colour(**colour))),
              "a colour kept is #RRGGBB or a name", detail);
    for (const Option_Problem& problem : p.problems)
        check(!problem.message.empty() && !problem.used.empty() &&
                  option_warning(problem).find('\n') == std::string::npos,
              "a problem is one line with what is used instead", detail);
}

// A word that neither reader accepts is no failure. What is accepted is written out again and must
// parse to the same number.
void check_readers(const std::string& word) {
    if (const auto id = x11::parse_window_id(word)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", *id);
        check(*id != 0 && x11::parse_window_id(std::to_string(*id)) == id &&
                  x11::parse_window_id(hex) == id,
              "a window id reads back in decimal and hexadecimal", shown(word));
    }
    if (const auto colour = parse_hex_colour(word)) {
        // Exactly "#RRGGBB" and its NUL. Red is the lowest byte, so 0x0080FF is written as
        // #FF8000; masking each byte keeps it to two digits.
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", *colour & 0xFF, (*colour >> 8) & 0xFF,
                      (*colour >> 16) & 0xFF);
        check(*colour <= 0xFFFFFF && parse_hex_colour(text) == colour,
              "a colour reads back as written", shown(word));
    }
}

// The same options once as --name=value and once as --name value.
void check_both_forms(const std::vector<std::string>& tokens) {
    std::vector<std::string> one_word, two_words;
    for (const std::string& t : tokens) {
        // The first byte chooses the option, so an empty token has nothing to choose with.
        if (t.empty()) continue;
        // With 16 entries, "t42" takes 't' = 116, 116 % 16 = 4, hence "seed" with the value "42".
        // The cast keeps bytes above 127 from giving a negative index.
        const std::string name(
            Value_Options[static_cast<unsigned char>(t[0]) % std::size(Value_Options)]);
        // May be empty or start with dashes; both spellings must still agree on it.
        const std::string value = t.substr(1);
        one_word.push_back("--" + name + "=" + value);
        two_words.push_back("--" + name);
        two_words.push_back(value);
    }
    const Command_Parse a = parse_command_line(one_word), b = parse_command_line(two_words);
    check(a.error == b.error && a.problems == b.problems && a.options == b.options,
          "--x=v reads as --x v", joined(one_word));
    // One form is enough, as the check above holds the other equal to it.
    check_ranges(a, one_word);
}

// Expects options from a parse without an error, applied over the default settings.
void check_settings(const Command_Line& options, const std::vector<std::string>& args) {
    Settings s = default_settings();
    // Stands in for a display's colour names so that both outcomes occur: names of odd length are
    // unknown, and one of 4 letters gives 0x040404. The mask keeps long names within 24 bits.
    const auto lookup = [](const std::string& name) -> std::optional<Colour> {
        if (name.size() % 2) return std::nullopt;
        return static_cast<Colour>(name.size() * 0x010101u & 0xFFFFFFu);
    };
    apply_linux_options(s, options, lookup);
    const std::string detail = joined(args);
    check(s.Tube_Count >= 200 && s.Tube_Count <= 500 && s.Wave_Len >= 160 && s.Wave_Len <= 500 &&
              s.Twirl_Degree >= -10 && s.Twirl_Degree <= 10 &&
              (s.Twirl_Auto == 0 || s.Twirl_Auto == 1),
          "the settings the options give lie in their ranges", detail);
    for (const std::int32_t c : s.Ring_Color)
        check(c >= 0 && c <= 0xFFFFFF, "a colour is 0x00BBGGRR", detail);
    // The window and the last argument are fixed, so the result varies with the options alone and
    // a failing input can be repeated.
    check(linux_random_state(options, x11::x11_daemon_window(options, 0x400007), 12345) <=
              0xFFFFFFu,
          "the first state is 24 bits", detail);
}

// Strips leading blanks only; the end of the line stays as it is.
std::string_view trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r'))
        t.remove_prefix(1);
    return t;
}

// No result means there was nothing to add, which is right only if the program is already listed.
// Otherwise the new text is fed back in and must give no result.
void check_list(std::string_view file) {
    const auto listed = xscreensaver_with(file, Xscreensaver_Command);
    if (!listed) {
        check(xscreensaver_lists(file, "spirelle"), "only a list that holds it is left alone",
              shown(file));
        return;
    }
    check(xscreensaver_lists(*listed, "spirelle"), "the file made lists it", shown(file));
    check(!xscreensaver_with(*listed, Xscreensaver_Command), "a second run adds nothing",
          shown(file));
    const std::vector<std::string> before = words(file, 100'000), after = words(*listed, 100'000);
    bool list_seen = false;
    // Moves only forward through the new lines, so kept lines must come in their old order and a
    // repeated line needs a match of its own. Lines added in between are passed over: a, b is
    // found in a, x, b.
    std::size_t at = 0;
    for (const std::string& line : before) {
        // Only the first "programs:" line may be rewritten; a later one is compared like any other
        // line.
        if (!list_seen && trimmed(line).starts_with("programs:")) {
            list_seen = true;
            continue;
        }
        bool found = false;
        while (at < after.size() && !found)
            found = after[at++] == line;
        check(found, "every other line is kept, in its order", shown(file));
    }
}

} // namespace

// The same bytes serve twice: split into at most 64 arguments, and whole as the contents of the
// list file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> args = words(in, 64);
    const Command_Parse parsed = parse_command_line(args);
    check_ranges(parsed, args);
    if (parsed.error.empty()) check_settings(parsed.options, args);
    for (const std::string& word : args)
        check_readers(word);
    check_both_forms(args);
    check_list(in);
    return 0;
}
