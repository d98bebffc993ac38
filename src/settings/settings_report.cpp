/*
 * Words a line for each settings key whose text differs from the value a load takes, saying why
 * and what is used instead. settings_file_report first returns early for a file that cannot be
 * read or that draws a warning as a whole, then hands each key's text with its row index to
 * setting_value_report. That function takes the value from read_setting, so it follows the load's
 * own rules, and sets it against parse_decimal's reading of the same text.
 */
#include "settings/settings_report.h"

#include <cstdio>

#include "base/colour.h"
#include "seams/files.h"
#include "settings/convert.h"
#include "settings/ini.h"
#include "settings/settings.h"
#include "settings/settings_table.h"

namespace spirelle {

namespace {

bool is_colour(Setting id) {
    return id == Setting::From || id == Setting::To || id == Setting::Background;
}

// Whether the dialog writes the key (its range is then the dialog's).
bool dialog_writes(Setting id) {
    // Frame_Rate is the one row missing from Save_Order, so its lines speak of "its range".
    for (const Setting s : Save_Order)
        if (s == id) return true;
    return false;
}

std::string range_text(const Setting_Range& r) {
    return std::to_string(r.min) + " to " + std::to_string(r.max);
}

// A value as the line gives it; a colour also as #RRGGBB, as it is drawn.
std::string value_text(Setting id, double v) {
    std::string out = general_text(v);
    if (!is_colour(id)) return out;
    const std::uint32_t c = drawn_colour(static_cast<std::int32_t>(v));
    char hex[16];
    // The lowest byte is red, so c = 255 prints as (#FF0000).
    std::snprintf(hex, sizeof hex, " (#%02X%02X%02X)", c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF);
    return out + hex;
}

std::string limits_text(Conversion c) {
    return c == Conversion::Whole32 ? "-2147483648 to 2147483647" : "-32768 to 32767";
}

} // namespace

std::string setting_value_report(const std::string& path, std::size_t index,
                                 const std::string& text) {
    const Setting_Row& row = Setting_Table[index];
    if (row.conversion == Conversion::Text || text.empty()) return {};
    const Read_Value read = read_setting(row, text);
    const auto written = parse_decimal(text);
    // Needs a converted value: Tube_Count=600 is outside 200 to 500, but a text that does not
    // convert never counts as outside.
    const bool outside = row.range && read.converted && !row.range->holds(*read.converted);
    const std::string range_name = dialog_writes(row.id) ? "the dialog's range " : "its range ";

    std::string what; // why it reads otherwise, before what is used
    if (!written) {
        what = " is no number";
    } else if (!read.converted) {
        // The text is a number, yet the conversion gave nothing: Tube_Count=40000 does not fit 16
        // bits, and the line goes on to say it reads as 0.
        what = " lies beyond what the key holds, " + limits_text(row.conversion);
    } else if (*read.converted != *written) {
        what = std::string(row.conversion == Conversion::Floor16 ? " is rounded down to "
                                                                 : " is rounded to ") +
               general_text(*read.converted);
        // Rounding can itself cross a limit: Tube_Count=500.6 reads as 501, past 500, and the line
        // tells both.
        if (outside) what += ", outside " + range_name + range_text(*row.range);
    } else if (outside) {
        what = " lies outside " + range_name + range_text(*row.range);
    } else {
        return {};
    }

    std::string line = path + ": " + std::string(row.key) + "=" + text + what;
    // Tested first because a converted value can still lose to the default: Frame_Rate=2000 ends
    // as 60, while Tube_Count=600 stays 600.
    if (read.is_default)
        line += ", so the default " + value_text(row.id, read.value) + " is used";
    else if (!read.converted)
        line += ", so it reads as " + value_text(row.id, read.value);
    else if (outside)
        line += "; it is used as " + value_text(row.id, read.value);
    // A text that reads as no number says what the key takes.
    if (row.range && !read.converted && !is_colour(row.id))
        line += "; " + range_name + "is " + range_text(*row.range);
    if (is_colour(row.id) && (!read.converted || outside))
        line += "; a colour is the decimal number the Windows dialog writes, blue * 65536 + "
                "green * 256 + red (255 for red), not #RRGGBB";
    return line;
}

std::vector<std::string> settings_file_report(const std::string& path, Missing_File missing) {
    if (missing == Missing_File::Silent && !files::exists(path)) return {};
    if (const auto why = files::unreadable_reason(path))
        return {"cannot read " + path + " (" + *why + "); the defaults follow"};
    if (auto warning = settings_file_warning(path)) return {std::move(*warning)};
    // The texts are taken to follow Setting_Keys, which is the table's order, so texts[i] belongs
    // to row i.
    const std::vector<std::string> texts = Ini_Read_Keys(keys::Section, Setting_Keys, path);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < Setting_Count; ++i)
        if (std::string line = setting_value_report(path, i, texts[i]); !line.empty())
            lines.push_back(std::move(line));
    return lines;
}

} // namespace spirelle
