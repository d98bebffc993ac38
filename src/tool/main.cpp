/*
 * Runs one verb of the command-line tool: the word after the program's name picks the function,
 * the remaining arguments go to it as Args, and what it returns becomes the exit status.
 */
#include <cstdio>
#include <string>

#include "tool/verbs.h"

namespace {

constexpr const char* Usage =
    "usage: spirelle-tool settings [--ini PATH]\n"
    "       spirelle-tool settings --example\n"
    "       spirelle-tool render [--ini PATH] --size WxH [--also WxH]... [--seed N] [--field K] "
    "--frames N --out "
    "FILE.png\n"
    "       spirelle-tool trace [--ini PATH] --size WxH --frames N\n";

} // namespace

namespace spirelle::tool {

int usage_error(const std::string& message) {
    std::fprintf(stderr, "spirelle-tool: %s\n", message.c_str());
    return 2;
}

} // namespace spirelle::tool

int main(int argc, char** argv) {
    using namespace spirelle::tool;
    if (argc < 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string verb = argv[1];
    // Needs the argc check above: with argc 1, argv + 2 would lie past argv + argc. For
    // "spirelle-tool trace --frames 5", args holds "--frames" and "5".
    const Args args(argv + 2, argv + argc);
    if (verb == "settings") return settings_verb(args);
    if (verb == "render") return render_verb(args);
    if (verb == "trace") return trace_verb(args);
    if (verb == "--help" || verb == "-h") {
        std::fputs(Usage, stdout);
        return 0;
    }
    return usage_error("unknown verb '" + verb + "'");
}
