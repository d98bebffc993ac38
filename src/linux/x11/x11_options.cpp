/*
 * Turns the X11 command-line options into one choice of window to draw on. The table's callbacks
 * write raw flags into the caller's X11_Options, and the group's check then refuses contradictory
 * targets and settles `target` from those flags. resolve_x11_target must come after the check,
 * because it reads target_given before letting the environment's window replace the default.
 */
#include "linux/x11/x11_options.h"

#include <charconv>

namespace spirelle::x11 {

namespace {

void no_op(Linux_Parse&, std::string_view) {}

} // namespace

Option_Group x11_option_group(X11_Options& into) {
    // The callbacks keep this pointer after the function returns, so they go on writing to this
    // very object, not to a copy made of it.
    X11_Options* o = &into;
    Option_Group group;
    group.options = {
        {"root", false, [o](Linux_Parse&, std::string_view) { o->root = true; }},
        {"window-id", true,
         [o](Linux_Parse& p, std::string_view v) {
             const auto id = parse_window_id(v);
             if (!id) {
                 p.error = "--window-id must be a window id (0x... or decimal), not '" +
                           std::string(v) + "'";
                 return;
             }
             o->window_id = *id;
             o->window_id_given = true;
         }},
        {"display", true, [o](Linux_Parse&, std::string_view v) { o->display = v; }},
        // The options every hack takes from its daemon; they change nothing here
        // (the program draws in the window's own visual, with no colour map).
        {"visual", true, no_op},
        {"install", false, no_op},
        {"noinstall", false, no_op},
        {"mono", false, no_op},
        {"pair", false, no_op},
        {"sync", false, no_op},
    };
    // The preview of a settings program adds --window-id to the daemon's
    // command (--root): the window named wins. A window of its own goes with
    // neither.
    group.check = [o](Linux_Parse& p) {
        if (p.options.own_window && (o->root || o->window_id_given)) {
            p.error = std::string("--window (a window of its own) and ") +
                      (o->root ? "--root" : "--window-id") +
                      " (a window given) are two targets: give one of them";
            return;
        }
        // With --root and --window-id 0x1f, target becomes Window_Id while root stays true, which
        // x11_daemon_window relies on.
        o->target_given = o->root || p.options.own_window || o->window_id_given;
        o->target = o->window_id_given ? X11_Target::Window_Id
                    : o->root          ? X11_Target::Root
                                       : X11_Target::Own_Window;
    };
    return group;
}

std::string_view x11_usage_targets() {
    return "  --root              draw on $XSCREENSAVER_WINDOW, else on the root window\n"
           "  --window-id ID      draw into the window ID (0x... or decimal)\n"
           "  --display NAME      the X display (default: $DISPLAY)\n";
}

std::string_view x11_usage_taken() {
    return "  -visual, -install, -noinstall, -mono, -pair, -sync are taken and ignored.\n";
}

void resolve_x11_target(X11_Options& options, std::string_view xscreensaver_window) {
    // An explicit --window has set target_given, so it keeps its own window even when the variable
    // is set.
    if (!options.target_given && !xscreensaver_window.empty()) options.target = X11_Target::Root;
}

bool x11_target_given(const X11_Options& options) {
    return options.target != X11_Target::Own_Window;
}

std::optional<std::uint32_t> x11_daemon_window(const X11_Options& options, std::uint32_t window) {
    if (options.root || options.target == X11_Target::Root) return window;
    return std::nullopt;
}

std::optional<std::uint32_t> parse_window_id(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    // 64 bits wide, so that 0x100000000 still parses and is refused by the range test.
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v, base);
    // from_chars takes no 0x prefix and stops at the first character that is no digit: "12ab"
    // leaves p short of end, and a bare "0x" leaves the text empty.
    if (text.empty() || ec != std::errc() || p != end || v == 0 || v > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

} // namespace spirelle::x11
