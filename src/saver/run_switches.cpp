/*
 * Turns switch values, fetched through the caller's lookup, into one struct and searches its comma
 * list for a refused drawing way.
 */
#include "saver/run_switches.h"

#include "saver/saver_run.h"

namespace spirelle {

bool Run_Switches::memory_refused(std::string_view way) const {
    std::string_view rest = no_memory;
    for (;;) {
        const std::size_t comma = rest.find(',');
        // Whole names are compared, spaces included: in "a,b" the way "b" matches on the second
        // turn, where a substr up to npos takes the rest.
        if (rest.substr(0, comma) == way) return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

Run_Switches read_run_switches(const Switch_Lookup& lookup) {
    return {.frame_log = lookup("SPIRELLE_FRAME_LOG"),
            .frames = switch_count(lookup("SPIRELLE_FRAMES")),
            .steady_after_s = switch_count(lookup("SPIRELLE_STEADY_AFTER")),
            .warm_frames = switch_count(lookup("SPIRELLE_WARM_FRAMES")),
            .no_memory = lookup("SPIRELLE_NO_MEMORY")};
}

} // namespace spirelle
