#include "settings/settings_table.h"

#include "settings/convert.h"

namespace spirelle {

namespace {

constexpr bool ids_in_order() {
    for (std::size_t i = 0; i < Setting_Count; ++i)
        if (static_cast<std::size_t>(Setting_Table[i].id) != i) return false;
    return true;
}
static_assert(ids_in_order(), "a row's id is its place in the table");

} // namespace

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

Ini_Writes settings_writes(const Settings& s) {
    Ini_Writes writes;
    writes.reserve(std::size(Save_Order));
    for (const Setting id : Save_Order) {
        const Setting_Row& row = setting_row(id);
        writes.emplace_back(std::string(row.key),
                            row.conversion == Conversion::Text
                                ? s.BGM_File
                                : number_text(static_cast<std::int64_t>(row.get(s))));
    }
    return writes;
}

} // namespace spirelle
