/*
 * Reads the Wayland options into a caller's Wayland_Options and picks the way to run from the
 * general Linux_Options. The two sources stay apart: the callbacks write only to the former, while
 * the check and wayland_way look only at the latter.
 */
#include "linux/wayland/wayland_options.h"

namespace spirelle::wayland {

Option_Group wayland_option_group(Wayland_Options& into) {
    Wayland_Options* o = &into;
    Option_Group group;
    group.options = {
        {"wayland", false, [o](Linux_Parse&, std::string_view) { o->wayland = true; }},
        {"output", true, [o](Linux_Parse&, std::string_view v) { o->output = v; }},
    };
    // Neither flag is one of this group's options; both are read from the shared parse state, and
    // a clash is reported by setting p.error.
    group.check = [](Linux_Parse& p) {
        if (p.options.own_window && p.options.background_alone)
            p.error = "--window and --background (alone) are two ways: give one of them";
    };
    return group;
}

std::string_view wayland_usage_targets() {
    return "  --wayland           draw on the Wayland compositor of $WAYLAND_DISPLAY: by\n"
           "                      default the saver, on every output, until a key, a\n"
           "                      button or a move of the pointer\n"
           "  --background        (alone, last) a live background on every output, until\n"
           "                      a signal\n"
           "  --output NAME       the primary output (default: the first one)\n"
           "An X11 option (--root, --window-id, --display) or $XSCREENSAVER_WINDOW\n"
           "means X11; otherwise --wayland, or $WAYLAND_DISPLAY set, means Wayland\n"
           "(--window then opens a window there); with neither, X11.\n";
}

// Background is tested first, so it would win if both flags were set, the pair that the group's
// check reports as an error.
Way wayland_way(const Linux_Options& options) {
    if (options.background_alone) return Way::Background;
    if (options.own_window) return Way::Window;
    return Way::Saver;
}

} // namespace spirelle::wayland
