#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "settings_temp_dir.h"

// spirelle-tool run through the shell as the scripts run it: its exit status and what it
// wrote on stdout and on stderr (each kept in a file of `dir` until it ends).
struct Tool_Run {
    int status = -1;
    std::string out, err;
};

// The arguments are already quoted for the shell.
inline Tool_Run run_tool(const Temp_Dir& dir, const std::string& arguments) {
    const std::string out = dir.file("tool-out.txt"), err = dir.file("tool-err.txt");
    const std::string command =
        std::string("'") + SPIRELLE_TOOL + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Temp_Dir::read(out), Temp_Dir::read(err)};
}
