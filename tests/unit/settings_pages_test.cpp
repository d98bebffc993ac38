#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "dialog/dialog_state.h"
#include "dialog/dialog_texts.h"
#include "linux/linux_options.h"
#include "settings/convert.h"
#include "settings/settings_report.h"
#include "settings/settings_table.h"
#include "settings_temp_dir.h"
#include "tool_run.h"

// Every place outside the code that states a setting's range or default
// agrees with the table of settings: the xscreensaver settings page, the man
// page (its options and its section on the file), the dialog's bars and the
// Linux program's options; and every document calls a setting by its one
// English name.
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

// The man page's entry for a key in its section on the settings file: the
// text after ".B KEY" up to the next entry or section.
std::string man_key_entry(const std::string& man, std::string_view key) {
    const std::size_t section = man.find("\n.SH SETTINGS FILE\n");
    if (section == std::string::npos) return {};
    const std::string head = "\n.TP\n.B " + std::string(key) + "\n";
    const std::size_t at = man.find(head, section);
    if (at == std::string::npos) return {};
    const std::size_t begin = at + head.size();
    std::size_t end = man.find("\n.TP\n", begin);
    end = std::min(end, man.find("\n.S", begin));
    return man.substr(begin, end - begin);
}

// A name in italics as the man page's entries write it: ".IR Name" or
// ".IR \"Two words\"" at a line's start, ".I Name" before a line of its own.
bool man_italic(const std::string& text, std::string_view name) {
    const std::string n(name);
    const std::string quoted = name.find(' ') != std::string_view::npos ? "\"" + n + "\"" : n;
    return ("\n" + text).find("\n.IR " + quoted) != std::string::npos ||
           ("\n" + text + "\n").find("\n.I " + n + "\n") != std::string::npos;
}

// A default as roff writes it.
std::string roff_text(std::string t) {
    if (!t.empty() && t.front() == '-') t = "\\" + t;
    return t;
}

TEST(SettingsPages, TheManPageGivesEveryKeyOfTheFileFromTheTable) {
    const std::string man = source_file("packaging/linux/spirelle.6");
    for (const Setting_Row& row : Setting_Table) {
        const std::string key(row.key);
        const std::string entry = man_key_entry(man, row.key);
        ASSERT_FALSE(entry.empty()) << key;
        const dialog::Setting_Name& name = dialog::setting_name_row(row.id);
        EXPECT_TRUE(man_italic(entry, name.english)) << key << ": " << entry;
        if (name.under) {
            EXPECT_TRUE(man_italic(entry, dialog::text(dialog::Language::English, *name.under)))
                << key << ": " << entry;
        }
        if (row.range) {
            EXPECT_NE(entry.find(roff(row.range->min) + " to " + roff(row.range->max)),
                      std::string::npos)
                << key << ": " << entry;
        }
        const std::string fallback = row.conversion == Conversion::Text
                                         ? "empty"
                                         : roff_text(general_text(row.default_value));
        EXPECT_NE(entry.find("(default " + fallback), std::string::npos) << key << ": " << entry;
        // How it is written, as its conversion reads it.
        const bool colour = row.range && row.range->max == Colour_Range.max;
        const char* form = row.conversion == Conversion::Text ? "as it stands"
                           : colour                           ? "A colour,"
                                                              : "A whole number,";
        EXPECT_NE(entry.find(form), std::string::npos) << key << ": " << entry;
        EXPECT_EQ(entry.find("rounded down") != std::string::npos,
                  row.conversion == Conversion::Floor16)
            << key << ": " << entry;
        if (row.load_holds_range) {
            EXPECT_NE(entry.find("any other value reads as " + fallback), std::string::npos)
                << key << ": " << entry;
        }
    }
    // Colours get a worked example; both encodings and both line ends are said.
    for (const char* words :
         {"So red, #FF0000, is 255;", "UTF\\-8,\nwith or without a byte-order mark",
          "code page 932", "CRLF or LF"})
        EXPECT_NE(man.find(words), std::string::npos) << words;
}

TEST(SettingsPages, TheExampleFileIsTheManPagesAndReadsBackAsTheDefaults) {
    const std::string man = source_file("packaging/linux/spirelle.6");
    const std::string example = settings_example_text();
    EXPECT_NE(man.find(".nf\n" + example + ".fi\n"), std::string::npos);

    Temp_Dir dir;
    const std::string path = dir.write("example.ini", example);
    EXPECT_EQ(Load_Settings({path, {}}), Load_Settings({dir.file("missing.ini"), {}}));
    EXPECT_TRUE(settings_file_report(path, Missing_File::Said).empty());

    // The tool prints it, and reads it back as the defaults without a word.
    const Tool_Run printed = run_tool(dir, "settings --example");
    EXPECT_EQ(printed.status, 0);
    EXPECT_EQ(printed.out, example);
    const std::string printed_path = dir.write("printed.ini", printed.out);
    const Tool_Run read = run_tool(dir, "settings --ini '" + printed_path + "'");
    const Tool_Run defaults = run_tool(dir, "settings --ini '" + dir.file("missing.ini") + "'");
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.err, "");
    EXPECT_EQ(read.out, defaults.out);
}

// The row of README's table of keys that holds the key (a row may hold two).
std::string readme_row(const std::string& readme, std::string_view key) {
    const std::string quoted = '`' + std::string(key) + '`';
    const std::size_t at = readme.find(quoted + " |");
    const std::size_t first = readme.find(quoted + ",");
    const std::size_t found = std::min(at, first);
    if (found == std::string::npos) return {};
    const std::size_t begin = readme.rfind('\n', found) + 1;
    return readme.substr(begin, readme.find('\n', found) - begin);
}

std::string lower(std::string t) {
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

TEST(SettingsPages, EveryDocumentCallsASettingByItsOneEnglishName) {
    const std::string readme = source_file("README.md");
    const std::string page = source_file("packaging/linux/spirelle.xml");
    const std::string man = source_file("packaging/linux/spirelle.6");
    const std::string help = linux_usage("", "");
    for (const Setting_Row& row : Setting_Table) {
        const std::string name(dialog::setting_name(row.id));
        const std::string line = readme_row(readme, row.key);
        EXPECT_EQ(line.rfind("| `", 0), 0u) << row.key << ": " << line;
        EXPECT_NE(line.find("*" + name + "*"), std::string::npos) << row.key << ": " << line;
        if (row.option.empty()) continue;
        // The option's line in --help, and its control on the settings page.
        const std::string option = "  --" + std::string(row.option) + " N";
        const std::size_t at = help.find(option);
        ASSERT_NE(at, std::string::npos) << option;
        EXPECT_NE(help.substr(at, help.find('\n', at) - at).find(name), std::string::npos)
            << help.substr(at, help.find('\n', at) - at);
        const auto element = number_element(page, std::string(row.option));
        EXPECT_EQ(element.count("_label") ? element.at("_label") : "", name) << row.option;
    }
    // The names that these settings went by before are gone.
    for (const std::string& text : {readme, page, man, help})
        for (const char* retired : {"colour wavelength", "number of rings", "automatic twirl"})
            EXPECT_EQ(lower(text).find(retired), std::string::npos) << retired;
}

} // namespace
} // namespace spirelle
