#pragma once
#include "settings/settings.h"

namespace spirelle::win32 {

// Spirelle.ini beside the program, and %APPDATA%\Spirelle\Spirelle.ini.
Ini_Location settings_location();

} // namespace spirelle::win32
