// Plays one WAV file through the platform's sound player and waits until it is done:
// a known sound source for checking the harness's recording of the null sink.
//
//   play_wav.exe Z:\path\tone.wav
#include <windows.h>
#include <mmsystem.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    return PlaySoundW(argv[1], nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT) ? 0 : 1;
}
