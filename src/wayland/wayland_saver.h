#pragma once
#include <vector>

#include "hack/hack_options.h"

// The Wayland back end of the Linux program: the ring field on every output of
// a Wayland compositor, through plain libwayland-client.
//  - the saver (the default): a layer surface on the overlay layer of every
//    output, taking the keyboard and hiding the pointer, ended with status 0
//    by a key, a button, a touch, or a pointer move on both axes (the first
//    move only anchors), as the Windows saver ends;
//  - --background: a layer surface on the background layer of every output,
//    taking no input, until SIGTERM or SIGINT;
//  - --window: a window of its own (xdg_toplevel), q or Esc ends it, f or F11
//    makes it full screen.
// The outputs are the monitors of the layout setting (ﾓﾆﾀｰ): a field on each,
// one across them all, or the primary's alone (the first output, or --output).
namespace spirelle::wayland {

// Runs until an end; the exit status. `problems` are the values typed wrong.
int run_wayland(const Hack_Options& options, const std::vector<Hack_Problem>& problems);

} // namespace spirelle::wayland
