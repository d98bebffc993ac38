#include "tool/verbs.h"

namespace spirelle::tool {

int render_verb(const Args&) { return usage_error("render: not built yet"); }
int trace_verb(const Args&) { return usage_error("trace: not built yet"); }

} // namespace spirelle::tool
