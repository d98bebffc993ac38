#pragma once
#include <windows.h>

#include <string>

#include "seams/system.h"
#include "settings/settings.h"
#include "base/random.h"
#include "startup/startup.h"

// What every mode's window gets from start-up: one per process, owned by
// wWinMain.
namespace spirelle {

struct App {
    HINSTANCE instance = nullptr;
    std::string command_line; // UTF-8, the text after the program's name
    Ini_Location ini;
    Settings settings; // loaded once, in every mode
    Startup_State startup;
    Random random; // the process's one generator
    System_Services& system;
    // The music file the settings name but that is missing (Load_Settings).
    std::string missing_music;
};

// The modes' entry points; each runs its window until the program ends and
// returns the process exit status.
int run_saver(App& app, bool saver_switch); // saver/win32
int run_configure(App& app);                // dialog/win32
int run_preview(App& app, HWND host);       // preview/win32

} // namespace spirelle
