#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "settings/settings_table.h"

// The settings of the web page: from its address (?tubes=400&seed=0&frames=50)
// or from a settings file, by the table's rules. A value that does not convert
// takes the default, one outside its range the nearest end, and each gets a
// notice for the page to show. Portable: the page's build and the fuzz
// targets share it.
namespace spirelle::web {

struct Notice {
    enum class Kind {
        Default, // the value does not convert: the default is taken
        Nearest, // outside the range: its nearest end is taken
        Ignored, // an unknown name, a name without a value, a bad seed or frame count
    };
    std::string name;  // the address's name, or the file's key
    std::string value; // as given
    Kind kind;
    std::string taken; // the value taken instead (empty when ignored)
};

// What an address asks for: the settings over those it started from, the
// generator's start (nullopt: none asked) and the frame limit (-1: none).
struct Page_Look {
    Settings settings;
    std::optional<std::uint32_t> seed;
    std::int64_t frames = -1;
};

// The record of a missing file: every field at its default.
Settings table_defaults();

// One field from its text (not empty), by the rules above.
void apply_setting_text(Settings& s, const Setting_Row& row, std::string_view text,
                        std::string_view name, std::vector<Notice>& notices);

// An address's query ("a=1&b=2", with or without its '?'): names from the
// table's query column, seed (0 to 4294967295) and frames (0 to Max_Frames);
// %XX and '+' decoded. An unknown name, a name without '=' and a bad seed or
// frame count each get a notice and change nothing.
Page_Look read_query(std::string_view query, const Settings& start, std::vector<Notice>& notices);

// The record from the texts of a settings file (Ini_Read_Keys over
// Setting_Keys): an empty text the default.
Settings settings_of_texts(const std::vector<std::string>& texts, std::vector<Notice>& notices);

// The generator's first state for a seed, as the Linux program's --seed gives
// it (0: the fixed start, the one of spirelle-tool render).
std::uint32_t seed_state(std::optional<std::uint32_t> seed);

} // namespace spirelle::web
