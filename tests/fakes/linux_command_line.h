#pragma once
#include <string>
#include <vector>

#include "linux/linux_options.h"
#include "linux/x11/x11_options.h"

// The Linux program's command line as it reads it with its X11 back end: the
// driver's options and the back end's in one record, for the unit tests and
// the fuzz target.
namespace spirelle::fakes {

struct Command_Line : Linux_Options, x11::X11_Options {
    friend bool operator==(const Command_Line&, const Command_Line&) = default;
};

struct Command_Parse {
    Command_Line options;
    std::string error;
    std::vector<Option_Problem> problems;
};

inline Command_Parse parse_command_line(const std::vector<std::string>& args) {
    Command_Parse out;
    const Option_Group x11_group = x11::x11_option_group(out.options);
    const Option_Group* groups[] = {&x11_group};
    Linux_Parse p = parse_linux_options(args, groups);
    static_cast<Linux_Options&>(out.options) = p.options;
    out.error = p.error;
    out.problems = p.problems;
    return out;
}

} // namespace spirelle::fakes
