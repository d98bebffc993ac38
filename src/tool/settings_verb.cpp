#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "settings/settings_report.h"
#include "settings/settings_table.h"
#include "tool/verbs.h"

namespace spirelle::tool {

namespace {

// Spirelle.ini in the folder of this program, as the saver finds its own.
std::string beside_tool() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "Spirelle.ini";
    return (exe.parent_path() / "Spirelle.ini").string();
}

} // namespace

std::string tool_settings_path(const std::string& ini_path_or_empty) {
    return ini_path_or_empty.empty() ? beside_tool() : ini_path_or_empty;
}

Settings load_tool_settings(const std::string& ini_path_or_empty) {
    // No per-user file here: the tool reads exactly the file it is given.
    return Load_Settings({tool_settings_path(ini_path_or_empty), {}});
}

int settings_verb(const Args& args) {
    std::string ini;
    if (args.size() == 1 && args[0] == "--example") {
        std::fputs(settings_example_text().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--ini") return usage_error("settings: unknown argument '" + args[i] + "'");
        if (!ini.empty()) return usage_error("settings: --ini given twice");
        if (i + 1 >= args.size() || args[i + 1].empty())
            return usage_error("settings: --ini needs a path");
        ini = args[++i];
    }
    // The saver reads the file without a word; here the user hears how.
    for (const std::string& line :
         settings_file_report(tool_settings_path(ini), Missing_File::Said))
        std::fprintf(stderr, "spirelle-tool: warning: %s\n", line.c_str());
    const Settings s = load_tool_settings(ini);
    for (const Setting_Row& row : Setting_Table)
        std::printf("%s=%s\n", std::string(row.field).c_str(),
                    setting_value_text(s, row.id).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace spirelle::tool
