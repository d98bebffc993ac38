#pragma once
#include <string>
#include <string_view>

#include "linux/linux_options.h"

// The Wayland back end's options (--wayland, --output) and which way it runs:
// the saver by default, the live background (--background alone), or a window
// of its own (--window). Plain C++: the unit tests read them too.
namespace spirelle::wayland {

struct Wayland_Options {
    bool wayland = false; // --wayland
    std::string output;   // --output NAME: the primary output
};

enum class Way { Saver, Background, Window };

// The table that reads into `into` (which must outlive it).
Option_Group wayland_option_group(Wayland_Options& into);

// Its lines of --help, after --geometry's.
std::string_view wayland_usage_targets();

Way wayland_way(const Linux_Options& options);

} // namespace spirelle::wayland
