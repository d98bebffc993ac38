#include "settings/settings.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "seams/files.h"
#include "settings/convert.h"
#include "settings/ini.h"

namespace spirelle {

namespace {

// Every key of the file, in the key table's order.
constexpr std::string_view Every_Key[] = {keys::From,       keys::To,         keys::Background,
                                          keys::Wave_Len,   keys::Tube_Count, keys::Twirl_Degree,
                                          keys::Twirl_Auto, keys::BGM_Kind,   keys::BGM_Track,
                                          keys::BGM_File,   keys::Frame_Rate};

constexpr std::int16_t Default_Frame_Rate = 60;
constexpr std::int16_t Max_Frame_Rate = 1000;

// An empty text gives the default; a text that does not convert leaves the
// field as it is (0 in a fresh record).
template <typename T, typename Convert>
void load_field(T& field, const std::string& text, T default_value, Convert convert) {
    if (text.empty()) {
        field = default_value;
        return;
    }
    if (const auto v = convert(text)) field = static_cast<T>(*v);
}

// A per-user file that cannot be read (a folder, a FIFO, a file too large to
// be one) counts as missing, for reads and saves alike.
bool per_user_readable(const Ini_Location& where) {
    return !where.per_user.empty() && !files::unreadable_reason(where.per_user);
}

std::string parent_folder(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

} // namespace

std::string settings_read_path(const Ini_Location& where) {
    if (per_user_readable(where)) return where.per_user;
    return where.beside_program;
}

Settings Load_Settings(const Ini_Location& where) {
    // Every key in one reading of the file.
    const std::vector<std::string> text =
        Ini_Read_Keys(keys::Section, Every_Key, settings_read_path(where));
    const auto read = [&](std::string_view key) -> const std::string& {
        return text[static_cast<std::size_t>(
            std::find(std::begin(Every_Key), std::end(Every_Key), key) - std::begin(Every_Key))];
    };

    Settings s;
    load_field(s.Ring_Color[0], read(keys::From), std::int32_t{16777215}, whole32);
    load_field(s.Ring_Color[1], read(keys::To), std::int32_t{0}, whole32);
    load_field(s.Ring_Color[2], read(keys::Background), std::int32_t{0}, whole32);
    load_field(s.Wave_Len, read(keys::Wave_Len), std::int16_t{255}, whole16);
    load_field(s.Tube_Count, read(keys::Tube_Count), std::int16_t{300}, whole16);
    load_field(s.Twirl_Degree, read(keys::Twirl_Degree), 0.0, whole16);
    load_field(s.Twirl_Auto, read(keys::Twirl_Auto), std::int16_t{1}, whole16);
    load_field(s.BGM_Kind, read(keys::BGM_Kind), std::int16_t{0}, floor16);
    load_field(s.BGM_Track, read(keys::BGM_Track), std::int16_t{0}, floor16);

    const std::string& file = read(keys::BGM_File);
    if (!file.empty() && File_Exists(file)) {
        s.BGM_File = file;
    } else {
        s.BGM_File.clear();
        if (s.BGM_Kind == 2) s.BGM_Kind = 0;
    }

    // 0 runs the frames unpaced; anything outside 1 to 1000 falls back.
    const auto rate = whole16(read(keys::Frame_Rate));
    s.Frame_Rate = rate && *rate >= 0 && *rate <= Max_Frame_Rate ? *rate : Default_Frame_Rate;
    return s;
}

bool File_Exists(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return files::can_open_for_reading(path);
}

namespace {

// Another process's save takes a few milliseconds as a rule, a second or
// two for a large file on a slow disk.
constexpr std::chrono::milliseconds Save_Lock_Wait{10000};

// Every write applied to the text in memory; false when one cannot be held.
bool apply(Ini_Text& text, const Ini_Writes& writes) {
    for (const auto& [key, value] : writes) {
        auto r = text.write(keys::Section, key, value);
        if (r == Ini_Text::Written::Not_In_Encoding && text.to_utf8())
            r = text.write(keys::Section, key, value);
        if (r != Ini_Text::Written::Done) return false;
    }
    return true;
}

} // namespace

std::optional<std::string> Save_Sequence(const Ini_Location& where, const Ini_Writes& writes,
                                         files::Replace_Calls& calls) {
    // The per-user file, once it exists, holds the settings; otherwise the
    // file beside the program, and the per-user file when that one cannot be
    // written (a folder that users may not write would lose every save).
    std::vector<std::string> candidates;
    if (per_user_readable(where)) {
        candidates = {where.per_user};
    } else {
        candidates = {where.beside_program};
        if (!where.per_user.empty()) candidates.push_back(where.per_user);
    }
    for (const std::string& path : candidates) {
        if (path.empty()) continue;
        if (path == where.per_user) files::make_dirs(parent_folder(path));
        if (writes.empty()) return path;
        // Read, change and replace while no other save of this folder runs,
        // or the keys of two saves would mix.
        const auto lock = files::lock_updates(path, Save_Lock_Wait);
        if (!lock) return std::nullopt;
        std::optional<std::string> old;
        if (files::exists(path)) {
            old = files::read_all(path);
            if (!old) continue; // never replace a file that could not be read
        } else if (path == where.per_user) {
            // A new per-user file starts from the file beside the program, so
            // that what the dialog never writes (the frame rate, hand-made
            // lines) is not lost once reads go to the per-user file.
            old = files::read_all(where.beside_program);
        }
        auto text = Ini_Text::of_file(std::move(old));
        if (!text) continue; // a text that cannot be kept whole is not replaced
        if (!apply(*text, writes)) return std::nullopt;
        const auto bytes = text->file_bytes();
        if (!bytes) return std::nullopt;
        switch (files::replace_file(calls, path, *bytes)) {
        case files::Replaced::Done:
            return path;
        case files::Replaced::Not_Writable:
            continue;
        case files::Replaced::Failed:
            // No room on the disk, or a file that others hold: the next file
            // would take the settings away from this one for good.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Save_Sequence(const Ini_Location& where, const Ini_Writes& writes) {
    return Save_Sequence(where, writes, files::system_replace_calls());
}

std::optional<std::string> settings_file_warning(const std::string& path) {
    const Ini_Survey s = Ini_Survey_Keys(keys::Section, Every_Key, path);
    if (!s.readable || s.keys_found) return std::nullopt;
    const bool utf8 = s.encoding != Ini_Encoding::Cp932;
    if (s.keys_in_other)
        return path + " holds the settings' keys in " +
               (utf8 ? "code page 932, but reads as UTF-8 (it starts with a byte-order mark)"
                     : "UTF-8, but is not UTF-8 throughout, so it reads as code page 932") +
               ", and none of them is found; the defaults follow";
    if (s.keys_elsewhere)
        return path + " holds the settings' keys outside their section [" +
               std::string(keys::Section) + "]; the defaults follow";
    if (s.value_lines > 0)
        return path + " holds " + std::to_string(s.value_lines) +
               (s.value_lines == 1 ? " line" : " lines") +
               " of the form name=value but none of the settings' keys (such as " +
               std::string(keys::Tube_Count) + " in [" + std::string(keys::Section) +
               "]); the defaults follow";
    return std::nullopt;
}

} // namespace spirelle
