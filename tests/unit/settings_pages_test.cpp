#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "dialog/dialog_state.h"
#include "linux/linux_options.h"
#include "settings/settings_table.h"

// Every place outside the code that states a setting's range or default
// agrees with the table of settings: the xscreensaver settings page, the man
// page, the dialog's bars and the Linux program's options.
namespace spirelle {
namespace {

std::string source_file(const std::string& path) {
    std::ifstream in(std::string(SPIRELLE_SOURCE_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The attributes of the page's <number id="ID" .../> element; empty when there is none.
std::map<std::string, std::string> number_element(const std::string& page, const std::string& id) {
    std::map<std::string, std::string> attributes;
    const std::size_t at = page.find("<number id=\"" + id + "\"");
    if (at == std::string::npos) return attributes;
    const std::string element = page.substr(at, page.find("/>", at) - at);
    for (std::size_t eq = element.find("=\""); eq != std::string::npos;
         eq = element.find("=\"", eq + 1)) {
        const std::size_t name_at = element.find_last_of(" \n", eq) + 1;
        const std::size_t end = element.find('"', eq + 2);
        attributes[element.substr(name_at, eq - name_at)] = element.substr(eq + 2, end - eq - 2);
    }
    return attributes;
}

// The man page's words for a number: roff spells a minus sign "\-".
std::string roff(std::int64_t n) { return (n < 0 ? "\\-" : "") + std::to_string(n < 0 ? -n : n); }

// The paragraph of the man page's option list that describes --OPTION N.
std::string man_paragraph(const std::string& man, std::string_view option) {
    const std::string head = ".BI \\-\\-" + std::string(option) + " \" N\"\n";
    const std::size_t at = man.find(head);
    if (at == std::string::npos) return {};
    const std::size_t begin = at + head.size();
    return man.substr(begin, man.find("\n.", begin) - begin);
}

std::vector<Option_Problem> problems_of(std::string_view option, std::int64_t value) {
    return parse_linux_options({"--" + std::string(option), std::to_string(value)}).problems;
}

TEST(SettingsPages, EveryNumberOptionAgreesWithTheTable) {
    const std::string page = source_file("packaging/linux/spirelle.xml");
    const std::string man = source_file("packaging/linux/spirelle.6");
    ASSERT_FALSE(page.empty());
    ASSERT_FALSE(man.empty());
    int options = 0;
    for (const Setting_Row& row : Setting_Table) {
        if (row.option.empty()) continue;
        ++options;
        const std::string name(row.option);
        const Setting_Range r = *row.range;
        const auto fallback = static_cast<std::int64_t>(row.default_value);

        const auto element = number_element(page, name);
        EXPECT_EQ(element.count("arg") ? element.at("arg") : "", "--" + name + " %") << name;
        EXPECT_EQ(element.count("low") ? element.at("low") : "", std::to_string(r.min)) << name;
        EXPECT_EQ(element.count("high") ? element.at("high") : "", std::to_string(r.max)) << name;
        EXPECT_EQ(element.count("default") ? element.at("default") : "", std::to_string(fallback))
            << name;

        const std::string paragraph = man_paragraph(man, row.option);
        EXPECT_NE(paragraph.find(roff(r.min) + " to " + roff(r.max)), std::string::npos)
            << name << ": " << paragraph;
        EXPECT_NE(paragraph.find("(default " + roff(fallback) + ")"), std::string::npos)
            << name << ": " << paragraph;

        // Both ends are taken; one past either end is refused, the end used.
        EXPECT_TRUE(problems_of(name, r.min).empty()) << name;
        EXPECT_TRUE(problems_of(name, r.max).empty()) << name;
        const auto below = problems_of(name, std::int64_t{r.min} - 1);
        const auto above = problems_of(name, std::int64_t{r.max} + 1);
        ASSERT_EQ(below.size(), 1u) << name;
        ASSERT_EQ(above.size(), 1u) << name;
        EXPECT_EQ(below[0].used, std::to_string(r.min)) << name;
        EXPECT_EQ(above[0].used, std::to_string(r.max)) << name;
        EXPECT_NE(
            linux_usage("", "").find(", " + std::to_string(r.min) + " to " + std::to_string(r.max)),
            std::string::npos)
            << name;
    }
    EXPECT_EQ(options, 3);

    // The dialog's bars stand for the same three settings.
    for (const dialog::Bar_Index bar : {dialog::Wave, dialog::Tubes, dialog::Twirl}) {
        const Setting_Range r = setting_range(dialog::Bar_Setting[bar]);
        EXPECT_EQ(dialog::Bar_Ranges[bar].min, r.min);
        EXPECT_EQ(dialog::Bar_Ranges[bar].max, r.max);
        EXPECT_FALSE(setting_row(dialog::Bar_Setting[bar]).option.empty());
    }
}

} // namespace
} // namespace spirelle
