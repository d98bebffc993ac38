// Drives the saver's music through its Win32 devices, without the saver
// window, so the end-to-end tests can check the platform side on its own.
//   sound_probe file <path> <seconds>  plays the file as the saver would
//                                       (MP3 timer every second), then stops
//   sound_probe cd <ticks>             opens the CD and runs the watch
//   sound_probe mci <command>...       sends raw commands, prints code and reply
// Every step is reported as one line on stdout.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/mci_win32.h"
#include "platform/win32/sound_player_win32.h"
#include "platform/win32/win_text.h"
#include "sound/background_music.h"

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int run_file(const std::string& path, int seconds) {
    spirelle::win32::Mci_Win32 mci;
    spirelle::win32::Sound_Player_Win32 player;
    spirelle::Settings settings;
    settings.BGM_Kind = 2;
    settings.BGM_File = path;
    spirelle::Background_Music music(settings, mci, player);
    const auto timers = music.start();
    say(std::string("started mp3_timer=") + (timers.mp3 ? "1" : "0"));
    for (int i = 0; i < seconds; ++i) {
        Sleep(1000);
        if (timers.mp3) music.mp3_tick();
    }
    music.stop(false);
    say("stopped");
    Sleep(1500);
    return 0;
}

int run_cd(int ticks) {
    spirelle::win32::Mci_Win32 mci;
    spirelle::win32::Sound_Player_Win32 player;
    spirelle::Settings settings;
    settings.BGM_Kind = 1;
    spirelle::Background_Music music(settings, mci, player);
    bool timer = music.start().cd;
    int ran = 0;
    while (timer && ran < ticks) {
        Sleep(200);
        timer = music.cd_tick();
        ++ran;
    }
    music.stop(timer);
    say("cd ticks=" + std::to_string(ran) + " timer=" + (timer ? "1" : "0"));
    return 0;
}

int run_mci(int argc, wchar_t** argv) {
    spirelle::win32::Mci_Win32 mci;
    for (int i = 2; i < argc; ++i) {
        char16_t reply[512] = {};
        const std::uint32_t code = mci.send(spirelle::win32::narrow(argv[i]), reply, 512);
        char16_t text[256] = {};
        if (code != 0) mci.error_text(code, text, 256);
        say(std::to_string(code) + " " +
            spirelle::win32::narrow(reinterpret_cast<const wchar_t*>(code ? text : reply)));
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring verb = argc > 1 ? argv[1] : L"";
    if (verb == L"file" && argc > 3)
        return run_file(spirelle::win32::narrow(argv[2]), _wtoi(argv[3]));
    if (verb == L"cd" && argc > 2) return run_cd(_wtoi(argv[2]));
    if (verb == L"mci") return run_mci(argc, argv);
    say("usage: sound_probe file <path> <seconds> | cd <ticks> | mci <command>...");
    return 2;
}
