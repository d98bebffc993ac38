#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/colour.h"

// The settings record and its store, Spirelle.ini (section "Section").
namespace spirelle {

// The file's one section; the keys are in the table of settings
// (settings_table.h).
namespace keys {
inline constexpr std::string_view Section = "Section";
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
    // How the saver covers several monitors: 0 a field on every monitor, 1 one
    // field across the desktop, 2 the primary alone (saver/geometry.h).
    std::int16_t Monitor_Layout = 0;

    // The background colour as drawn.
    Colour background() const { return drawn_colour(Ring_Color[2]); }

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

// Stores the values in order in the settings file, all of them in one
// replace of the file: into the per-user file when it exists; otherwise into
// the file beside the program, and when its folder (or the file) may not be
// written, into the per-user file (its folder created, its text started from
// the file beside the program) instead. The file keeps its encoding; a text
// that code page 932 cannot hold turns a file in code page 932 into UTF-8
// with a byte-order mark. A save waits for another process's save of the same
// folder. Returns the path that was written, or nullopt when the settings
// could not be saved: every file then stands as it was.
using Ini_Writes = std::vector<std::pair<std::string, std::string>>; // key, value (UTF-8)
std::optional<std::string> Save_Sequence(const Ini_Location& where, const Ini_Writes& writes);
} // namespace spirelle

namespace spirelle::files {
class Replace_Calls;
}

namespace spirelle {
// Save_Sequence over the given system calls.
std::optional<std::string> Save_Sequence(const Ini_Location& where, const Ini_Writes& writes,
                                         files::Replace_Calls& calls);

// One line for the user when the file can be read but none of the settings'
// keys is found in it, although lines of it look like settings (name=value
// lines, or the keys spelled in another encoding or in another section);
// nullopt otherwise.
std::optional<std::string> settings_file_warning(const std::string& path);

} // namespace spirelle
