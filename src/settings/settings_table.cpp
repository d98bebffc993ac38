/*
 * Applies the rules of Setting_Table: it turns a key's text into a value and walks the rows to
 * build the defaults, the example file and the dialog's writes. Numbers pass through a row's get
 * and set pointers. The text row has neither, so the functions that call them test for it first.
 */
#include "settings/settings_table.h"

#include "settings/convert.h"

namespace spirelle {

namespace {

// setting_row indexes the table by id without a search, so a misplaced row would hand back another
// key's rules.
constexpr bool ids_in_order() {
    for (std::size_t i = 0; i < Setting_Count; ++i)
        if (static_cast<std::size_t>(Setting_Table[i].id) != i) return false;
    return true;
}
static_assert(ids_in_order(), "a row's id is its place in the table");

} // namespace

std::optional<double> convert(Conversion c, std::string_view text) {
    switch (c) {
    case Conversion::Whole32:
        return whole32(text);
    case Conversion::Whole16:
        return whole16(text);
    case Conversion::Floor16:
        return floor16(text);
    case Conversion::Text:
        break;
    }
    return std::nullopt;
}

Read_Value read_setting(const Setting_Row& row, std::string_view text) {
    if (text.empty()) return {std::nullopt, row.default_value, true};
    const auto v = convert(row.conversion, text);
    // The range is dereferenced only when load_holds_range is set, so a row with that flag must
    // have one.
    if (v && (!row.load_holds_range || row.range->holds(*v))) return {v, *v, false};
    // The converted value stays beside the default, so Frame_Rate=2000 gives 2000, 60 and true,
    // and setting_value_report can still name the reason.
    if (row.load_holds_range) return {v, row.default_value, true};
    // Only a failed conversion gets here: Tube_Count=abc becomes 0, not the default 300.
    return {v, 0.0, false};
}

Settings default_settings() {
    Settings s;
    for (const Setting_Row& row : Setting_Table)
        if (row.set) row.set(s, row.default_value);
    return s;
}

std::string setting_value_text(const Settings& s, Setting id) {
    const Setting_Row& row = setting_row(id);
    if (row.conversion == Conversion::Text) return s.BGM_File;
    return general_text(row.get(s));
}

std::string settings_example_text() {
    std::string out = "; Spirelle.ini with every setting at its default (man spirelle)\n"
                      "[" +
                      std::string(keys::Section) + "]\n";
    for (const Setting_Row& row : Setting_Table)
        out += std::string(row.key) + "=" +
               (row.conversion == Conversion::Text ? "" : general_text(row.default_value)) + "\n";
    return out;
}

Ini_Writes settings_writes(const Settings& s) {
    Ini_Writes writes;
    writes.reserve(std::size(Save_Order));
    for (const Setting id : Save_Order) {
        const Setting_Row& row = setting_row(id);
        // The cast drops any fraction, so 2.7 would be written as 2.
        writes.emplace_back(std::string(row.key),
                            row.conversion == Conversion::Text
                                ? s.BGM_File
                                : number_text(static_cast<std::int64_t>(row.get(s))));
    }
    return writes;
}

} // namespace spirelle
