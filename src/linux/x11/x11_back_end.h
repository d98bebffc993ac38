#pragma once
#include <memory>

#include "linux/back_end.h"

// The X11 back end of the Linux program, in plain Xlib: as a screen-saver hack
// it draws on $XSCREENSAVER_WINDOW (--root), as a program in a window of its
// own (--window), or into any window named by id (--window-id). One output:
// the window, with one picture at most the screen's size, pushed through
// MIT-SHM or XPutImage.
namespace spirelle::x11 {

// A new back end, not yet connected.
std::unique_ptr<Back_End> make_x11_back_end();

} // namespace spirelle::x11
