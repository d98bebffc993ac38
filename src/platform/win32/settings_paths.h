#pragma once
#include "settings/settings.h"

namespace spirelle::win32 {

// Spirelle.ini beside the running program, and the per-user
// %APPDATA%\Spirelle\Spirelle.ini (empty when the system names no such
// folder). Computed anew on every call.
Ini_Location settings_location();

} // namespace spirelle::win32
