/*
 * Drives the audio CD with text commands. Cd_Open comes first, because it sets the time format of
 * the positions that are later queried and handed to Mci_Play as they stand. After that Cd_Watch
 * keeps playback going from the timer, while Cd_Prev and Cd_Next jump through step_track.
 */
#include "sound/cd_player.h"

#include <optional>
#include <string>

#include "settings/convert.h"
#include "sound/mci_channel.h"
#include "sound/sound_text.h"

namespace spirelle {

namespace {

constexpr std::string_view Device = "cdaudio";

std::int32_t send_plain(Sound_Module& m, std::string_view command) {
    return static_cast<std::int32_t>(m.mci.send(command, nullptr, 0));
}

// Each step has its own resume_next, so one that throws does not stop the next: n stays 0, or pos
// stays empty and the play goes out without a start position. On track 3 with step +1, it asks for
// the position of track 4 and plays from there.
void step_track(Sound_Module& m, int step) {
    std::int16_t n = 0;
    std::string pos;
    resume_next([&] {
        const std::string text = Mci_Query(m, "status cdaudio current track");
        if (auto value = round16(sound_text::leading_number(text))) n = *value;
    });
    resume_next([&] {
        const int d = n + step;
        if (d < INT16_MIN || d > INT16_MAX) return; // 16-bit overflow: the step is skipped
        pos = Mci_Query(m, "status cdaudio position track " + std::to_string(d));
    });
    resume_next([&] { Mci_Play(m, Device, pos, ""); });
}

} // namespace

void Cd_Open(Sound_Module& m) {
    m.Api_Result = send_plain(m, "open cdaudio");
    m.Api_Result = send_plain(m, "set cdaudio time format tmsf");
}

void Cd_Watch(Sound_Module& m, std::int16_t bgm_track) {
    // Starts as on; an error reply, an unreadable track number or an exception below sets it to 0,
    // which makes cd_tick return false.
    m.Cd_Watch_On = -1;
    try {
        const std::string cur = Mci_Query(m, "status cdaudio current track");
        if (sound_text::has_err(cur)) {
            m.Cd_Watch_On = 0;
            return;
        }
        const std::string count = Mci_Query(m, "status cdaudio number of tracks");
        if (sound_text::has_err(count)) {
            m.Cd_Watch_On = 0;
            return;
        }
        m.Api_Result =
            static_cast<std::int32_t>(m.mci.send("status cdaudio mode", m.Cd_Mode_Buf.data(), 255));
        const bool stopped = sound_text::starts_with_word(m.Cd_Mode_Buf, u"stopped");

        if (bgm_track == 0) {
            // Without a repeat track, a disc that is not stopped is left alone.
            if (stopped) Mci_Play(m, Device, "", "");
            return;
        }
        const std::optional<double> current = parse_decimal(cur);
        if (!current) { // the comparison cannot be made
            m.Cd_Watch_On = 0;
            return;
        }
        // With bgm_track 5, playback runs on into track 6, since no end position is given; the
        // next tick sees 6 and plays from the start of 5 again. The stopped test covers a disc
        // that halts while still reporting track 5.
        if (*current != static_cast<double>(bgm_track) || stopped) {
            const std::string pos =
                Mci_Query(m, "status cdaudio position track " + std::to_string(bgm_track));
            Mci_Play(m, Device, pos, "");
        }
    } catch (...) {
        m.Cd_Watch_On = 0;
    }
}

void Cd_Prev(Sound_Module& m) { step_track(m, -1); }
void Cd_Next(Sound_Module& m) { step_track(m, +1); }

void Cd_Stop(Sound_Module& m) {
    m.Api_Result = send_plain(m, "stop cdaudio");
    m.Api_Result = send_plain(m, "close cdaudio");
}

} // namespace spirelle
