#include "settings/settings.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "seams/files.h"
#include "settings/convert.h"
#include "settings/ini.h"
#include "settings/settings_table.h"

namespace spirelle {

namespace {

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

Settings Load_Settings(const Ini_Location& where, std::string* missing_music) {
    // Every key in one reading of the file.
    const std::vector<std::string> text =
        Ini_Read_Keys(keys::Section, Setting_Keys, settings_read_path(where));

    Settings s;
    for (const Setting_Row& row : Setting_Table) {
        if (row.conversion == Conversion::Text) continue;
        row.set(s, read_setting(row, text[static_cast<std::size_t>(row.id)]).value);
    }

    // The music file is read after its kind, so the kind falls back with it.
    const std::string& file = text[static_cast<std::size_t>(Setting::BGM_File)];
    if (!file.empty() && File_Exists(file)) {
        s.BGM_File = file;
    } else {
        s.BGM_File.clear();
        if (s.BGM_Kind == 2) {
            s.BGM_Kind = 0;
            if (missing_music) *missing_music = file;
        }
    }
    return s;
}

bool File_Exists(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return files::can_open_for_reading(path);
}

namespace {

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

// Why a file that stands at the path cannot be read whole.
Beside_Unusable unreadable_because(const std::string& path) {
    const auto why = files::unreadable_reason(path);
    if (why == "a folder") return Beside_Unusable::Folder_In_Place;
    if (why == "larger than 64 MB") return Beside_Unusable::Too_Large;
    return Beside_Unusable::Unreadable;
}

} // namespace

Save_Result Save_Settings_File(const Ini_Location& where, const Ini_Writes& writes,
                               files::Replace_Calls& calls, std::chrono::milliseconds lock_wait) {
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
    Save_Result result;
    const auto saved = [&](const std::string& path) {
        result.status = Save_Status::Saved;
        result.written = path;
        return result;
    };
    // Why the file beside the program was passed over, for the next one.
    const auto pass_over = [&](const std::string& path, Beside_Unusable why) {
        if (path == where.beside_program) result.moved = why;
    };
    for (const std::string& path : candidates) {
        if (path.empty()) continue;
        if (path == where.per_user) files::make_dirs(parent_folder(path));
        if (writes.empty()) return saved(path);
        // Read, change and replace while no other save of this folder runs,
        // or the keys of two saves would mix.
        const auto lock = files::lock_updates(path, lock_wait);
        if (!lock) {
            result.status = Save_Status::Busy;
            result.moved.reset();
            return result;
        }
        result.tried.push_back(path);
        std::optional<std::string> old;
        if (files::exists(path)) {
            old = files::read_all(path);
            if (!old) { // never replace a file that could not be read
                pass_over(path, unreadable_because(path));
                continue;
            }
        } else if (path == where.per_user) {
            // A new per-user file starts from the file beside the program, so
            // that what the dialog never writes (the frame rate, hand-made
            // lines) is not lost once reads go to the per-user file.
            old = files::read_all(where.beside_program);
        }
        auto text = Ini_Text::of_file(std::move(old));
        if (!text) { // a text that cannot be kept whole is not replaced
            pass_over(path, Beside_Unusable::Unreadable);
            continue;
        }
        if (!apply(*text, writes)) break;
        const auto bytes = text->file_bytes();
        if (!bytes) break;
        switch (files::replace_file(calls, path, *bytes)) {
        case files::Replaced::Done:
            return saved(path);
        case files::Replaced::Not_Writable:
            pass_over(path, calls.may_replace(path) ? Beside_Unusable::Folder_Not_Writable
                                                    : Beside_Unusable::Read_Only);
            continue;
        case files::Replaced::Failed:
            // No room on the disk, or a file that others hold: the next file
            // would take the settings away from this one for good.
            break;
        }
        break;
    }
    result.status = Save_Status::Failed;
    result.moved.reset();
    return result;
}

Save_Result Save_Settings_File(const Ini_Location& where, const Ini_Writes& writes,
                               std::chrono::milliseconds lock_wait) {
    return Save_Settings_File(where, writes, files::system_replace_calls(), lock_wait);
}

std::optional<std::string> Save_Sequence(const Ini_Location& where, const Ini_Writes& writes,
                                         files::Replace_Calls& calls) {
    const Save_Result r = Save_Settings_File(where, writes, calls);
    if (r.status != Save_Status::Saved) return std::nullopt;
    return r.written;
}

std::optional<std::string> Save_Sequence(const Ini_Location& where, const Ini_Writes& writes) {
    return Save_Sequence(where, writes, files::system_replace_calls());
}

std::optional<std::string> settings_file_warning(const std::string& path) {
    const Ini_Survey s = Ini_Survey_Keys(keys::Section, Setting_Keys, path);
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
               std::string(setting_key(Setting::Tube_Count)) + " in [" +
               std::string(keys::Section) + "]); the defaults follow";
    return std::nullopt;
}

} // namespace spirelle
