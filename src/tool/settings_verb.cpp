#include "tool/verbs.h"

namespace spirelle::tool {

Settings load_tool_settings(const std::string&) { return {}; }
int settings_verb(const Args&) { return usage_error("settings: not built yet"); }

} // namespace spirelle::tool
