/*
 * Turns text from a query string or a list of file texts into a Settings record, adding a notice
 * to the caller's vector for what could not be taken as given. Both routes end in
 * apply_setting_text, so a value is judged alike wherever it came from. The query route starts
 * from the caller's settings and also picks out a seed and a frame limit; the other starts from
 * the table's defaults.
 */
#include "web/page_settings.h"

#include <algorithm>

#include "base/random.h"
#include "linux/linux_options.h"
#include "saver/ring_field.h"
#include "settings/convert.h"

namespace spirelle::web {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX and '+' of a query's part; a '%' without two hex digits stays as it is.
std::string decoded(std::string_view part) {
    std::string out;
    out.reserve(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '+') {
            out += ' ';
        } else if (part[i] == '%' && i + 2 < part.size() && hex_digit(part[i + 1]) >= 0 &&
                   hex_digit(part[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A; the skip of two plus the loop's own step
            // passes all three characters.
            out += static_cast<char>(hex_digit(part[i + 1]) * 16 + hex_digit(part[i + 2]));
            i += 2;
        } else {
            out += part[i];
        }
    }
    return out;
}

const Setting_Row* row_named(std::string_view name) {
    for (const Setting_Row& row : Setting_Table)
        if (setting_query(row.id) == name) return &row;
    return nullptr;
}

} // namespace

Settings table_defaults() {
    Settings s;
    for (const Setting_Row& row : Setting_Table)
        if (row.set) row.set(s, row.default_value);
    return s;
}

void apply_setting_text(Settings& s, const Setting_Row& row, std::string_view text,
                        std::string_view name, std::vector<Notice>& notices) {
    // Handled before any use of row.set, which table_defaults allows to be null.
    if (row.conversion == Conversion::Text) {
        s.BGM_File = std::string(text);
        return;
    }
    const auto v = convert(row.conversion, text);
    if (!v) {
        // This is the table's default, not what s held before, so a bad value also undoes an
        // earlier good one.
        row.set(s, row.default_value);
        notices.push_back({std::string(name), std::string(text), Notice::Kind::Default,
                           general_text(row.default_value)});
        return;
    }
    if (row.range && !row.range->holds(*v)) {
        // With a range of 1 to 500, 900 becomes 500 and 0 becomes 1.
        const double nearest = std::clamp<double>(*v, row.range->min, row.range->max);
        row.set(s, nearest);
        notices.push_back(
            {std::string(name), std::string(text), Notice::Kind::Nearest, general_text(nearest)});
        return;
    }
    row.set(s, *v);
}

Page_Look read_query(std::string_view query, const Settings& start, std::vector<Notice>& notices) {
    Page_Look look{start, std::nullopt, -1};
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        // Cutting comes before decoding, so %26 or %3D inside a value cannot split it. At the last
        // part amp is npos: part takes all that is left and query becomes empty, which ends the
        // loop.
        const std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (part.empty()) continue;
        const std::size_t eq = part.find('=');
        const std::string name = decoded(part.substr(0, eq));
        const std::string value =
            eq == std::string_view::npos ? std::string{} : decoded(part.substr(eq + 1));
        if (eq == std::string_view::npos) {
            notices.push_back({name, value, Notice::Kind::Ignored, {}});
        } else if (name == "seed") {
            // The upper bound keeps the cast below from losing bits. A later bad seed leaves an
            // earlier good one standing.
            const auto n = plain_whole_number(value, 0, 0xFFFFFFFF);
            if (n)
                look.seed = static_cast<std::uint32_t>(*n);
            else
                notices.push_back({name, value, Notice::Kind::Ignored, {}});
        } else if (name == "frames") {
            const auto n = plain_whole_number(value, 0, Max_Frames);
            if (n)
                look.frames = *n;
            else
                notices.push_back({name, value, Notice::Kind::Ignored, {}});
        } else if (const Setting_Row* row = row_named(name)) {
            apply_setting_text(look.settings, *row, value, name, notices);
        } else {
            notices.push_back({name, value, Notice::Kind::Ignored, {}});
        }
    }
    return look;
}

Settings settings_of_texts(const std::vector<std::string>& texts, std::vector<Notice>& notices) {
    Settings s = table_defaults();
    for (const Setting_Row& row : Setting_Table) {
        const std::size_t i = static_cast<std::size_t>(row.id);
        // Texts are found by the number of the row's id, so they must be in id order; a list that
        // is too short leaves the remaining defaults.
        if (i < texts.size() && !texts[i].empty())
            apply_setting_text(s, row, texts[i], row.key, notices);
    }
    return s;
}

std::uint32_t seed_state(std::optional<std::uint32_t> seed) {
    Linux_Options options;
    options.seed = seed;
    return linux_random_state(options, std::nullopt, 0);
}

} // namespace spirelle::web
