#pragma once
#include <span>
#include <string>
#include <vector>

#include "linux/back_end.h"

// The Linux program `spirelle`, whatever draws it: the options, the settings
// file and its warnings, the seed, the saver run with its frames-per-second
// counter, the measuring switches and the frame log, over the back end that
// the options and the environment choose (linux/back_end.h).
namespace spirelle {

// Runs the program with the arguments (without argv[0]) over one of the back
// ends built, in their order of preference; the exit status.
int run_linux_program(const std::vector<std::string>& args, std::span<Back_End* const> back_ends);

} // namespace spirelle
