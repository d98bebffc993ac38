#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The settings record and its store, Spirelle.ini (section "Section").
namespace spirelle {

// Key names as they stand in the file (UTF-8 here; code page 932 in the file,
// where the half-width katakana are one byte each).
namespace keys {
inline constexpr std::string_view Section = "Section";
inline constexpr std::string_view From = "色の範囲(F)";
inline constexpr std::string_view To = "色の範囲(T)";
inline constexpr std::string_view Background = "背景色";
inline constexpr std::string_view Wave_Len = "色の波長";
inline constexpr std::string_view Tube_Count = "ﾁｭｰﾌﾞの数";
inline constexpr std::string_view Twirl_Degree = "渦巻き度";
inline constexpr std::string_view Twirl_Auto = "渦巻きｵｰﾄ";
inline constexpr std::string_view BGM_Kind = "BGM区分";
inline constexpr std::string_view BGM_Track = "BGMﾘﾋﾟｰﾄ";
inline constexpr std::string_view BGM_File = "BGMﾌｧｲﾙ";
inline constexpr std::string_view Frame_Rate = "ﾌﾚｰﾑﾚｰﾄ";
} // namespace keys

// Every field is 0 or empty until Load_Settings fills it.
struct Settings {
    std::int32_t Ring_Color[3] = {0, 0, 0}; // 0 From, 1 To, 2 background; 0x00BBGGRR
    std::int16_t Wave_Len = 0;
    std::int16_t Tube_Count = 0;
    double Twirl_Degree = 0.0;
    std::int16_t Twirl_Auto = 0;
    std::int16_t BGM_Kind = 0; // 0 none, 1 audio CD, 2 MP3 or WAV file
    std::int16_t BGM_Track = 0;
    std::string BGM_File; // UTF-8
    // Frames per second of the saver; 0 runs frames unpaced. Not shown by the
    // dialog, never written by it.
    std::int16_t Frame_Rate = 0;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// Where the settings live: the file beside the program, and the per-user
// fallback (%APPDATA%\Spirelle\Spirelle.ini; empty when there is none).
struct Ini_Location {
    std::string beside_program;
    std::string per_user;
};

// The file that reads use: the per-user file whenever it exists, else the one
// beside the program.
std::string settings_read_path(const Ini_Location& where);

// Fills a fresh record from the file, with defaults and conversions.
Settings Load_Settings(const Ini_Location& where);

// True when the file (after dropping one trailing '\') can be opened for
// reading; a folder is no file. The caller's text is not changed.
bool File_Exists(std::string path);

// Writes the values in order into the settings file with Ini_Write: into the
// per-user file when it exists; otherwise into the file beside the program,
// and when its first write fails, into the per-user file (its folder created,
// the file itself started as a copy of the one beside the program) instead.
// A failure after the first key stops the sequence. Returns the path
// that was written, or nullopt when the settings could not be saved.
using Ini_Writes = std::vector<std::pair<std::string, std::string>>; // key, value (UTF-8)
std::optional<std::string> Save_Sequence(const Ini_Location& where, const Ini_Writes& writes);

} // namespace spirelle
