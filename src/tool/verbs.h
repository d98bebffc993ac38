#pragma once
#include <string>
#include <vector>

#include "settings/settings.h"

// spirelle-tool: the verbs over the same core as the saver.
namespace spirelle::tool {

using Args = std::vector<std::string>; // the arguments after the verb

// Each verb returns the process exit status: 0 done, 2 bad arguments (after a
// one-line message on stderr), 1 any other failure.
int settings_verb(const Args& args);
int render_verb(const Args& args);
int trace_verb(const Args& args);

// The settings file the tool reads: PATH, or Spirelle.ini beside the tool.
std::string tool_settings_path(const std::string& ini_path_or_empty);

// The settings as the saver loads them, from that file.
Settings load_tool_settings(const std::string& ini_path_or_empty);

// Prints "spirelle-tool: <message>" on stderr and returns 2.
int usage_error(const std::string& message);

} // namespace spirelle::tool
