#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "settings/settings_table.h"
#include "startup/startup.h"

// The settings dialog's texts in its two languages, and the choice of
// language: Japanese for a user whose Windows speaks Japanese, English for
// everyone else. The keys of Spirelle.ini are not texts of the dialog: they
// stay Japanese in both.
namespace spirelle::dialog {

enum class Language { Japanese, English };

enum class Text {
    Window_Title,
    Heading_Colour_Range,
    Heading_Ring_Size,
    Heading_Tubes,
    Heading_Twirl,
    Heading_Background,
    Heading_Music,
    From_Button,
    To_Button,
    Background_Button,
    Auto_Twirl,
    Music_None,
    Music_CD,
    Music_File,
    Repeat_Track,
    File_Button,
    Ok_Button,
    Cancel_Button,
    File_Filter_Name, // the file-open dialog's one filter, before "(...)"
    File_Dialog_Title,
    Save_Failed,   // followed by the file names, one a line
    Unusable_File, // followed by the chosen path
    Heading_Monitors,
    Monitors_Each,    // a field on every monitor
    Monitors_Across,  // one field across them all
    Monitors_Primary, // the primary alone
    Save_Busy,        // another process's save held the settings past the wait
    Saved_Per_User,   // followed by the per-user file's path
    Beside_Unusable,  // followed by one of the five reasons, ":\n" and the file's path
    Because_Folder_Not_Writable,
    Because_Folder_In_Place,
    Because_Too_Large,
    Because_Read_Only,
    Because_Unreadable,
    Per_User_Read_First, // the message's last line
    Music_Missing,       // in the file label, followed by the path the settings name
    Count
};

struct Text_Row {
    Text key;
    std::string_view japanese, english;
};

inline constexpr std::array<Text_Row, static_cast<std::size_t>(Text::Count)> Texts = {{
    {Text::Window_Title, Dialog_Window_Title, English_Dialog_Window_Title},
    {Text::Heading_Colour_Range, "色の範囲", "Color range"},
    {Text::Heading_Ring_Size, "ﾘﾝｸﾞの大きさ", "Ring size"},
    {Text::Heading_Tubes, "ﾁｭｰﾌﾞの数", "Tube count"},
    {Text::Heading_Twirl, "渦巻き度", "Twirl"},
    {Text::Heading_Background, "背景色", "Background"},
    {Text::Heading_Music, "BGM", "Music"},
    {Text::From_Button, "From...", "From..."},
    {Text::To_Button, "To...", "To..."},
    {Text::Background_Button, "色指定...", "Color..."},
    {Text::Auto_Twirl, "ｵｰﾄﾁｪﾝｼﾞ", "Auto"},
    {Text::Music_None, "無し", "Off"},
    {Text::Music_CD, "音楽CD", "CD"},
    {Text::Music_File, "MP3、MAV", "MP3/WAV"},
    {Text::Repeat_Track, "曲目をﾘﾋﾟｰﾄ", "Repeat"},
    {Text::File_Button, "ﾌｧｲﾙ名...", "File..."},
    {Text::Ok_Button, "設定", "OK"},
    {Text::Cancel_Button, "ｷｬﾝｾﾙ", "Cancel"},
    {Text::File_Filter_Name, "BGMﾌｧｲﾙ", "Music files"},
    {Text::File_Dialog_Title, "ﾌｧｲﾙを開く", "Open music file"},
    {Text::Save_Failed, "設定を保存できませんでした。次のファイルに書き込めません:\n",
     "The settings could not be saved. These files cannot be written:\n"},
    {Text::Unusable_File, "このファイルは使えません。設定ファイルに保存できない名前です:\n",
     "This file cannot be used: the settings file cannot hold its name:\n"},
    {Text::Heading_Monitors, "ﾓﾆﾀｰ", "Monitors"},
    {Text::Monitors_Each, "ﾓﾆﾀｰごとに描く", "Each monitor"},
    {Text::Monitors_Across, "全体で1つ描く", "One across all"},
    {Text::Monitors_Primary, "ﾌﾟﾗｲﾏﾘだけ描く", "Primary only"},
    {Text::Save_Busy,
     "設定を保存できませんでした。ほかの設定の保存が進行中です。"
     "しばらくしてから、もう一度「設定」を押してください。",
     "The settings could not be saved yet: another save of the settings is in progress. Press OK "
     "again in a moment."},
    {Text::Saved_Per_User, "設定は利用者ごとのファイルに保存しました:\n",
     "The settings were saved in your own copy:\n"},
    {Text::Beside_Unusable, "次のファイルが使えないためです。", "This file cannot be used: "},
    {Text::Because_Folder_Not_Writable, "フォルダーに書き込めません",
     "its folder cannot be written"},
    {Text::Because_Folder_In_Place, "同じ名前のフォルダーがあります",
     "a folder stands in its place"},
    {Text::Because_Too_Large, "64 MB より大きいファイルです", "it is larger than 64 MB"},
    {Text::Because_Read_Only, "読み取り専用です", "it is read-only"},
    {Text::Because_Unreadable, "読み込めません", "it cannot be read"},
    {Text::Per_User_Read_First, "これからは利用者ごとのファイルが先に読まれます。",
     "From now on your copy is read first."},
    {Text::Music_Missing, "音楽ﾌｧｲﾙが見つかりません。戻るまで鳴りません:\n",
     "Music file not found; off until it is back:\n"},
}};

// Each row stands at its key's place, so a lookup is an index.
inline constexpr bool texts_in_key_order() {
    for (std::size_t i = 0; i < Texts.size(); ++i)
        if (static_cast<std::size_t>(Texts[i].key) != i) return false;
    return true;
}
static_assert(texts_in_key_order());

constexpr std::string_view text(Language language, Text key) {
    const Text_Row& row = Texts[static_cast<std::size_t>(key)];
    return language == Language::Japanese ? row.japanese : row.english;
}

// Each setting's one English name, which the README, the man page, the Linux
// program's --help and its xscreensaver settings page use too: the caption
// of its control in the English dialog (a button's without its "..."), shown
// under the heading `under` where it has one; the frame rate, which the
// dialog does not show, has a name of its own.
struct Setting_Name {
    Setting id;
    std::string_view english;
    std::optional<Text> caption, under;
};

inline constexpr Setting_Name Setting_Names[] = {
    {Setting::From, "From", Text::From_Button, Text::Heading_Colour_Range},
    {Setting::To, "To", Text::To_Button, Text::Heading_Colour_Range},
    {Setting::Background, "Background", Text::Heading_Background, std::nullopt},
    {Setting::Wave_Len, "Ring size", Text::Heading_Ring_Size, std::nullopt},
    {Setting::Tube_Count, "Tube count", Text::Heading_Tubes, std::nullopt},
    {Setting::Twirl_Degree, "Twirl", Text::Heading_Twirl, std::nullopt},
    {Setting::Twirl_Auto, "Auto", Text::Auto_Twirl, Text::Heading_Twirl},
    {Setting::BGM_Kind, "Music", Text::Heading_Music, std::nullopt},
    {Setting::BGM_Track, "Repeat", Text::Repeat_Track, Text::Heading_Music},
    {Setting::BGM_File, "File", Text::File_Button, Text::Heading_Music},
    {Setting::Frame_Rate, "Frame rate", std::nullopt, std::nullopt},
    {Setting::Monitor_Layout, "Monitors", Text::Heading_Monitors, std::nullopt},
};

constexpr const Setting_Name& setting_name_row(Setting id) {
    return Setting_Names[static_cast<std::size_t>(id)];
}

// The setting's English name ("Ring size").
constexpr std::string_view setting_name(Setting id) { return setting_name_row(id).english; }

// Every setting has its name at its place, and a name is its caption as the
// English dialog shows it.
inline constexpr bool setting_names_are_captions() {
    if (std::size(Setting_Names) != Setting_Count) return false;
    for (std::size_t i = 0; i < Setting_Count; ++i) {
        const Setting_Name& n = Setting_Names[i];
        if (static_cast<std::size_t>(n.id) != i) return false;
        if (!n.caption) continue;
        std::string_view caption = Texts[static_cast<std::size_t>(*n.caption)].english;
        if (caption.ends_with("...")) caption.remove_suffix(3);
        if (caption != n.english) return false;
    }
    return true;
}
static_assert(setting_names_are_captions());

// The language id's primary language (its low ten bits) for Japanese.
inline constexpr std::uint16_t Primary_Language_Japanese = 0x11;

// The dialog's language: the hidden switch SPIRELLE_LANG ("ja" or "en", any
// case) when it names one, otherwise Japanese exactly when the user's UI
// language (a Windows language id) is Japanese.
Language choose_language(std::optional<std::string_view> forced, std::uint16_t ui_language);

// The faces that Japanese texts take, in order of preference: the first one
// installed wins. The dialog's own face comes first (under both of its
// names), then the Japanese UI faces of Windows 10 and 11.
inline constexpr std::array<std::string_view, 7> Japanese_Faces = {
    "ＭＳ Ｐゴシック", "MS PGothic",    "Yu Gothic UI", "Meiryo UI",
    "MS UI Gothic",    "ＭＳ ゴシック", "MS Gothic"};

// The first of the faces that is_installed accepts; nullopt when none is.
std::optional<std::string_view>
first_installed(std::span<const std::string_view> faces,
                const std::function<bool(std::string_view)>& is_installed);

} // namespace spirelle::dialog
