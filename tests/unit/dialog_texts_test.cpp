/*
 * Checks how the dialog chooses its language and font face, and that its table of texts is
 * complete. The language test goes through choose_language, the text tests walk Texts and Captions
 * row by row, and the face test gives first_installed a predicate of its own, so the outcome does
 * not depend on the fonts of the machine.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dialog/dialog_layout.h"
#include "dialog/dialog_texts.h"

namespace spirelle::dialog {
namespace {

TEST(DialogLanguage, SwitchWinsOverTheUiLanguageWhenItNamesOne) {
    struct Case {
        std::optional<std::string_view> forced;
        // A Windows language id. Its low ten bits name the language and the rest the region, so
        // 0x0411 and 0x0811 both give 0x11, Japanese, while 0x0409 gives 0x09.
        std::uint16_t ui;
        Language want;
    } cases[] = {
        {std::nullopt, 0x0411, Language::Japanese}, // ja-JP
        {std::nullopt, 0x0409, Language::English},  // en-US
        {std::nullopt, 0x040C, Language::English},  // fr-FR: not Japanese, so English
        {std::nullopt, 0x0000, Language::English},  // nothing known
        {std::nullopt, 0x0811, Language::Japanese}, // another sublanguage of Japanese
        {"en", 0x0411, Language::English},
        {"JA", 0x0409, Language::Japanese},
        {"fr", 0x0411, Language::Japanese}, // a switch that names no language is ignored
        {"", 0x0409, Language::English},
        {"english", 0x0411, Language::Japanese},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choose_language(c.forced, c.ui), c.want)
            << (c.forced ? std::string(*c.forced) : "(none)") << " " << c.ui;
}

TEST(DialogTexts, EveryTextExistsInBothLanguagesAndEnglishIsPlainAscii) {
    for (const auto& row : Texts) {
        const int key = static_cast<int>(row.key);
        EXPECT_FALSE(row.japanese.empty()) << key;
        ASSERT_FALSE(row.english.empty()) << key;
        // Plain ASCII: every Western UI font has these glyphs, in any code page.
        for (const char c : row.english)
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << key << ": " << row.english;
    }
}

TEST(DialogTexts, NoTwoCaptionsLookAlike) {
    for (const Language language : {Language::Japanese, Language::English}) {
        // A fresh set for each language: captions must differ within one language, not across the
        // two. insert() reports false in second when an equal caption is already there.
        std::set<std::string_view> seen;
        for (const auto& caption : Captions)
            EXPECT_TRUE(seen.insert(text(language, caption.text)).second)
                << text(language, caption.text);
    }
}

TEST(DialogFaces, FirstInstalledFaceOfTheListWinsAndTodaysFaceComesFirst) {
    EXPECT_EQ(Japanese_Faces[0], "ＭＳ Ｐゴシック");
    // Records the order of the questions, to show that the search stops at the first hit: MS
    // Gothic is installed too but is not asked for.
    std::vector<std::string_view> asked;
    const std::set<std::string_view> installed = {"MS Gothic", "Meiryo UI"};
    const auto face = first_installed(Japanese_Faces, [&](std::string_view f) {
        asked.push_back(f);
        return installed.count(f) > 0;
    });
    EXPECT_EQ(face, "Meiryo UI"); // before MS Gothic in the list
    EXPECT_EQ(asked, (std::vector<std::string_view>{"ＭＳ Ｐゴシック", "MS PGothic", "Yu Gothic UI",
                                                    "Meiryo UI"}));
    EXPECT_EQ(first_installed(Japanese_Faces, [](std::string_view) { return false; }),
              std::nullopt);
}

} // namespace
} // namespace spirelle::dialog
