#include "sound/file_player.h"

#include <array>
#include <optional>
#include <string>

#include "sound/sound_text.h"

namespace spirelle {

namespace {
void send_plain(Sound_Module& m, std::string_view command) { m.mci.send(command, nullptr, 0); }
bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
} // namespace

std::u16string Mp3_Open_Command(std::u16string_view path) {
    // No file name holds a quote, and one would end the quoting and let the
    // rest of the name add words to the command: such a name goes in empty,
    // and the open fails.
    if (path.find(u'"') != std::u16string_view::npos) path = {};
    std::u16string command = u"open \"";
    command += path;
    command += u"\" type MPEGVideo Alias MP3Play";
    if (command.size() > Mp3_Buf_Len) {
        command.resize(Mp3_Buf_Len);
        // Never send half a surrogate pair.
        if (is_high_surrogate(command.back())) command.back() = u' ';
    }
    command.resize(Mp3_Buf_Len, u' ');
    return command;
}

void Mp3_Play(Sound_Module& m, std::string_view bgm_file) {
    std::array<char16_t, Mp3_Buf_Len> path_buf{};
    const std::uint32_t length = m.player.short_path(bgm_file, path_buf.data(), path_buf.size());
    // 0: no short form; a length beyond the buffer: the buffer was not filled.
    // Either way the long path is used (quoted, so it opens as it stands).
    const std::u16string path = (length == 0 || length >= path_buf.size())
                                    ? sound_text::to_utf16(bgm_file)
                                    : std::u16string(path_buf.data(), length);
    const std::string command = sound_text::to_utf8(Mp3_Open_Command(path));
    if (m.mci.send(command, nullptr, 0) != 0) return;
    send_plain(m, "play MP3Play");
}

std::int16_t Mp3_Is_Playing(Sound_Module& m) {
    m.mci.send("status MP3Play mode", m.Mp3_Mode_Buf.data(), m.Mp3_Mode_Buf.size());
    return sound_text::starts_with_word(m.Mp3_Mode_Buf, u"playing") ? -1 : 0;
}

void Mp3_Loop(Sound_Module& m) {
    if (Mp3_Is_Playing(m) != 0) return;
    send_plain(m, "stop MP3Play");
    send_plain(m, "play MP3Play from 0");
}

void Mp3_Stop(Sound_Module& m) {
    send_plain(m, "stop MP3Play");
    send_plain(m, "close MP3Play");
}

void Wav_Play(Sound_Module& m, std::string_view bgm_file) {
    if (static_cast<std::int32_t>(m.player.wave_device_count()) <= 0) return;
    using namespace sound_flags;
    m.Api_Result = m.player.play_sound(bgm_file, File_Name | No_Default | Async | Loop);
}

void Wav_Stop(Sound_Module& m) { m.Api_Result = m.player.play_sound(std::nullopt, 0); }

} // namespace spirelle
