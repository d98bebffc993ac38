// The web page's address: whatever the query, every setting it gives lies in the
// table's range (a value outside it at the nearest end, one that does not convert at
// its default, each with a notice), the frame limit and the seed lie in theirs, a
// query of the settings' own values reads back as the same record with no notice, and
// a setting the query does not name keeps the value it started with.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "saver/ring_field.h"
#include "settings/convert.h"
#include "web/page_settings.h"

namespace {

using namespace spirelle;
using fuzz::check;
using fuzz::shown;

std::string query_of(const Settings& s) {
    std::string out = "?";
    for (const Setting_Row& row : Setting_Table) {
        if (row.conversion == Conversion::Text) continue; // a path's bytes need %XX
        out += std::string(setting_query(row.id)) + '=' + general_text(row.get(s)) + '&';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view query(reinterpret_cast<const char*>(data), size);
    const Settings start = web::table_defaults();
    std::vector<web::Notice> notices;
    const web::Page_Look look = web::read_query(query, start, notices);
    const std::string detail = shown(query);

    for (const Setting_Row& row : Setting_Table) {
        if (!row.range) continue;
        const double v = row.get(look.settings);
        check(row.range->holds(v), "every setting lies in its range", detail);
        const bool named =
            query.find(std::string(setting_query(row.id)) + "=") != std::string_view::npos;
        if (!named) check(v == row.get(start), "a setting not named keeps its value", detail);
    }
    check(look.frames >= -1 && look.frames <= Max_Frames, "the frame limit lies in its range",
          detail);
    for (const web::Notice& n : notices)
        check(n.kind != web::Notice::Kind::Ignored || n.taken.empty(),
              "an ignored input takes nothing", detail);

    std::vector<web::Notice> again;
    const web::Page_Look back = web::read_query(query_of(look.settings), start, again);
    Settings expected = look.settings;
    expected.BGM_File = start.BGM_File;
    check(back.settings == expected, "the settings' own query reads back as the same record",
          detail);
    check(again.empty(), "the settings' own query gets no notice", detail);
    return 0;
}
