#pragma once
#include <memory>

#include "linux/back_end.h"

// The Wayland back end of the Linux program, through plain libwayland-client:
//  - the saver (the default): a layer surface on the overlay layer of every
//    output, taking the keyboard and hiding the pointer, ended with status 0
//    by a key, a button, a touch, or a pointer move on both axes from the
//    first position seen, as the Windows saver ends;
//  - --background alone: a layer surface on the background layer of every
//    output, taking no input, until SIGTERM or SIGINT;
//  - --window: a window of its own (xdg_toplevel); q or Esc ends it, f or F11
//    makes it full screen.
// The outputs are the monitors of the layout setting (ﾓﾆﾀｰ): a field on each,
// one across them all (from their logical places), or the primary's alone
// (the first output, or --output), the others in the background colour.
namespace spirelle::wayland {

// A new back end, not yet connected.
std::unique_ptr<Back_End> make_wayland_back_end();

} // namespace spirelle::wayland
