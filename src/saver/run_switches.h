#pragma once
#include <functional>
#include <string>
#include <string_view>

// The hidden switches of a saver run, for the tests and the benchmark, read
// by every front end from its environment through this one reader:
// SPIRELLE_FRAME_LOG names the frame log's file, SPIRELLE_FRAMES stops the
// drawing after that many frames, SPIRELLE_STEADY_AFTER counts the steady
// state from that many seconds on, SPIRELLE_WARM_FRAMES draws that many
// frames before the first is shown, SPIRELLE_NO_MEMORY lists drawing ways
// (separated by commas) whose memory is refused as if it could not be had.
// Counts follow switch_count (saver_run.h): digits alone, else 0.
namespace spirelle {

// The value of an environment variable, empty when it is not set.
using Switch_Lookup = std::function<std::string(std::string_view name)>;

struct Run_Switches {
    std::string frame_log;
    long long frames = 0;
    long long steady_after_s = 0;
    long long warm_frames = 0;
    std::string no_memory;

    // Whether the memory of the drawing way is refused.
    bool memory_refused(std::string_view way) const;
};

Run_Switches read_run_switches(const Switch_Lookup& lookup);

} // namespace spirelle
