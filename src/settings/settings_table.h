#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

// Every key of Spirelle.ini in one table: its name in the file, the record's
// field, its default, its range and how its text converts. Loading, the
// dialog's writes and bars, the Linux program's number options and
// spirelle-tool all read their rules from here.
namespace spirelle {

// How a non-empty text of the file becomes the field's value.
enum class Conversion {
    Whole32, // whole-number conversion, 32 bits
    Whole16, // whole-number conversion, 16 bits
    Floor16, // rounded-down conversion, 16 bits
    Text,    // the text unchanged
};

struct Setting_Range {
    std::int32_t min, max;
    constexpr bool holds(double v) const { return v >= min && v <= max; }
};

// Rows of the table, in its order (the order of reading).
enum class Setting {
    From,
    To,
    Background,
    Wave_Len,
    Tube_Count,
    Twirl_Degree,
    Twirl_Auto,
    BGM_Kind,
    BGM_Track,
    BGM_File,
    Frame_Rate,
    Monitor_Layout
};

struct Setting_Row {
    Setting id;
    // The name in the file, UTF-8 here; in code page 932 in the file, where
    // the half-width katakana are one byte each.
    std::string_view key;
    std::string_view field; // the record's field
    Conversion conversion;
    double default_value; // numbers only; a text's default is empty
    // The values the settings' own editors give (the dialog, the Linux
    // program's options); nullopt where none of them bounds the field.
    std::optional<Setting_Range> range;
    // True: a load takes the default for a value that does not convert or
    // lies outside the range. False: a value that does not convert leaves the
    // field 0 and any converted value is taken as it is.
    bool load_holds_range;
    // The number fields (nullptr for the text field).
    double (*get)(const Settings&);
    void (*set)(Settings&, double);
    // The Linux program's option that sets the field to a number within the
    // range (--tubes N); empty where there is none. Its words in --help are
    // the setting's English name (dialog/dialog_texts.h).
    std::string_view option = {};
};

inline constexpr Setting_Range Colour_Range{0, 0xFFFFFF};

inline constexpr Setting_Row Setting_Table[] = {
    {Setting::From, "色の範囲(F)", "Ring_Color(0)", Conversion::Whole32, 16777215, Colour_Range,
     false, [](const Settings& s) { return double(s.Ring_Color[0]); },
     [](Settings& s, double v) { s.Ring_Color[0] = static_cast<std::int32_t>(v); }},
    {Setting::To, "色の範囲(T)", "Ring_Color(1)", Conversion::Whole32, 0, Colour_Range, false,
     [](const Settings& s) { return double(s.Ring_Color[1]); },
     [](Settings& s, double v) { s.Ring_Color[1] = static_cast<std::int32_t>(v); }},
    {Setting::Background, "背景色", "Ring_Color(2)", Conversion::Whole32, 0, Colour_Range, false,
     [](const Settings& s) { return double(s.Ring_Color[2]); },
     [](Settings& s, double v) { s.Ring_Color[2] = static_cast<std::int32_t>(v); }},
    {Setting::Wave_Len, "色の波長", "Wave_Len", Conversion::Whole16, 255, Setting_Range{160, 500},
     false, [](const Settings& s) { return double(s.Wave_Len); },
     [](Settings& s, double v) { s.Wave_Len = static_cast<std::int16_t>(v); }, "wavelength"},
    {Setting::Tube_Count, "ﾁｭｰﾌﾞの数", "Tube_Count", Conversion::Whole16, 300,
     Setting_Range{200, 500}, false, [](const Settings& s) { return double(s.Tube_Count); },
     [](Settings& s, double v) { s.Tube_Count = static_cast<std::int16_t>(v); }, "tubes"},
    {Setting::Twirl_Degree, "渦巻き度", "Twirl_Degree", Conversion::Whole16, 0,
     Setting_Range{-10, 10}, false, [](const Settings& s) { return s.Twirl_Degree; },
     [](Settings& s, double v) { s.Twirl_Degree = v; }, "twirl"},
    {Setting::Twirl_Auto, "渦巻きｵｰﾄ", "Twirl_Auto", Conversion::Whole16, 1, Setting_Range{0, 1},
     false, [](const Settings& s) { return double(s.Twirl_Auto); },
     [](Settings& s, double v) { s.Twirl_Auto = static_cast<std::int16_t>(v); }},
    {Setting::BGM_Kind, "BGM区分", "BGM_Kind", Conversion::Floor16, 0, Setting_Range{0, 2}, false,
     [](const Settings& s) { return double(s.BGM_Kind); },
     [](Settings& s, double v) { s.BGM_Kind = static_cast<std::int16_t>(v); }},
    // The repeat box takes any typed number as well as its list's 0 to 30.
    {Setting::BGM_Track, "BGMﾘﾋﾟｰﾄ", "BGM_Track", Conversion::Floor16, 0, std::nullopt, false,
     [](const Settings& s) { return double(s.BGM_Track); },
     [](Settings& s, double v) { s.BGM_Track = static_cast<std::int16_t>(v); }},
    {Setting::BGM_File, "BGMﾌｧｲﾙ", "BGM_File", Conversion::Text, 0, std::nullopt, false, nullptr,
     nullptr},
    // 0 runs the frames unpaced.
    {Setting::Frame_Rate, "ﾌﾚｰﾑﾚｰﾄ", "Frame_Rate", Conversion::Whole16, 60, Setting_Range{0, 1000},
     true, [](const Settings& s) { return double(s.Frame_Rate); },
     [](Settings& s, double v) { s.Frame_Rate = static_cast<std::int16_t>(v); }},
    // 0 a field on every monitor, 1 one across the desktop, 2 the primary alone.
    {Setting::Monitor_Layout, "ﾓﾆﾀｰ", "Monitor_Layout", Conversion::Whole16, 0, Setting_Range{0, 2},
     true, [](const Settings& s) { return double(s.Monitor_Layout); },
     [](Settings& s, double v) { s.Monitor_Layout = static_cast<std::int16_t>(v); }},
};

inline constexpr std::size_t Setting_Count = std::size(Setting_Table);

constexpr const Setting_Row& setting_row(Setting id) {
    return Setting_Table[static_cast<std::size_t>(id)];
}

constexpr std::string_view setting_key(Setting id) { return setting_row(id).key; }

// The name of each field in a web page's address (?tubes=400), in the table's
// order.
inline constexpr std::string_view Setting_Query_Names[] = {
    "from",       "to",    "background", "wavelength", "tubes",      "twirl",
    "auto_twirl", "music", "repeat",     "music_file", "frame_rate", "monitors"};
static_assert(std::size(Setting_Query_Names) == Setting_Count);

constexpr std::string_view setting_query(Setting id) {
    return Setting_Query_Names[static_cast<std::size_t>(id)];
}

// The range of a row that has one.
constexpr Setting_Range setting_range(Setting id) { return *setting_row(id).range; }

// Every key, in the table's order.
inline constexpr std::array<std::string_view, Setting_Count> Setting_Keys = [] {
    std::array<std::string_view, Setting_Count> out{};
    for (std::size_t i = 0; i < Setting_Count; ++i)
        out[i] = Setting_Table[i].key;
    return out;
}();

// The keys the settings dialog writes, in the order it writes them: every
// key but the frame rate, the background after the twirl keys, the monitor
// layout last (after the ten that older versions wrote, which keep their
// order).
inline constexpr Setting Save_Order[] = {
    Setting::From,         Setting::To,         Setting::Wave_Len,      Setting::Tube_Count,
    Setting::Twirl_Degree, Setting::Twirl_Auto, Setting::Background,    Setting::BGM_Kind,
    Setting::BGM_Track,    Setting::BGM_File,   Setting::Monitor_Layout};

// The text converted as the conversion says, or nullopt when it does not
// convert (always for Conversion::Text).
std::optional<double> convert(Conversion c, std::string_view text);

// A number field's text as a load takes it (never the text field).
struct Read_Value {
    std::optional<double> converted; // the converted text; nullopt when it does not convert
    double value;                    // what the field takes
    bool is_default;                 // the default was taken instead of the text
};
// An empty text gives the default; a text that does not convert leaves the
// field 0, and one outside the range of a row that holds its range gives the
// default; any other converted value is taken as it is.
Read_Value read_setting(const Setting_Row& row, std::string_view text);

// A record of every default of the table (the music file empty): what a
// missing settings file loads.
Settings default_settings();

// The field's value as a number when it is one: the colours and whole
// numbers without a blank, the twirl in general text (spirelle-tool's form).
std::string setting_value_text(const Settings& s, Setting id);

// A settings file with every key at its default, in the table's order, as
// `spirelle-tool settings --example` prints it and the man page ends its
// section on the file: UTF-8, one line each, numbers without the dialog's
// leading blank.
std::string settings_example_text();

// The writes of Save_Order from a record: numbers as number text (the
// record's numbers are whole, as the dialog holds them), the music file as
// it stands.
Ini_Writes settings_writes(const Settings& s);

} // namespace spirelle
