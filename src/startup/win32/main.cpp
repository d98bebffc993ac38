/*
 * Builds the App that the window modes share, lets Main turn the command line into a
 * Start_Decision, then runs the chosen mode and returns its exit status.
 */
#include <windows.h>

#include "platform/win32/settings_paths.h"
#include "platform/win32/system_win32.h"
#include "platform/win32/win_text.h"
#include "startup/win32/app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
    using namespace spirelle;
    // Declared before app because app keeps a reference to it: locals are destroyed in reverse
    // order, so it outlives app.
    win32::Win32_System system;
    App app{instance, win32::narrow(command_line ? command_line : L""), {}, {}, {}, {}, system, {}};

    const Start_Decision d = Main(app.command_line, system, app.startup, [&] {
        app.ini = win32::settings_location();
        app.settings = Load_Settings(app.ini, &app.missing_music);
    });
    switch (d.action) {
    case Start_Decision::Action::Preview:
        return run_preview(app, reinterpret_cast<HWND>(d.preview_host));
    case Start_Decision::Action::Configure:
        return run_configure(app);
    case Start_Decision::Action::Saver:
        return run_saver(app, d.saver_switch);
    case Start_Decision::Action::End:
        break;
    }
    return 0;
}
