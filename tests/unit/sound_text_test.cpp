#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "settings/convert.h"
#include "sound/sound_text.h"

namespace spirelle::sound_text {
namespace {

// Track texts read as numbers by the arrow keys: the number the text begins
// with, then rounded ties-to-even into 16 bits.
TEST(SoundText, TrackTextReadAsLeadingNumber) {
    struct Case {
        const char* text;
        std::optional<std::int16_t> track;
    };
    const Case cases[] = {
        {"3", 3},
        {" 12", 12},
        {"7 tracks", 7},
        {"Error:282", 0},
        {"", 0},
        {"2.5", 2},
        {"3.5", 4},
        {"-1", -1},
        {"+4", 4},
        {"1e2", 100},
        {"32767", 32767},
        {"-32768", -32768},
        {"32768", std::nullopt},
        {"1e400", std::nullopt},
        {"1e-400", 0}, // too small for a double: 0, not an infinity
        {"5e", 5},
        {".5", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(round16(leading_number(c.text)), c.track) << '"' << c.text << '"';
}

// The watch's comparison needs the whole text to be a number.
TEST(SoundText, WholeNumberRejectsAnythingElse) {
    EXPECT_EQ(parse_decimal("3"), 3.0);
    EXPECT_EQ(parse_decimal(" 3 "), 3.0);
    EXPECT_EQ(parse_decimal("2.0"), 2.0);
    EXPECT_EQ(parse_decimal("-2"), -2.0);
    for (const char* bad : {"", " ", "abc", "3a", "3 4", "Error:263", "."})
        EXPECT_EQ(parse_decimal(bad), std::nullopt) << '"' << bad << '"';
}

TEST(SoundText, ErrFoundInAnyCase) {
    EXPECT_TRUE(has_err("Error:276"));
    EXPECT_TRUE(has_err("the device is in error"));
    EXPECT_TRUE(has_err("xeRrx"));
    EXPECT_FALSE(has_err("12"));
    EXPECT_FALSE(has_err("ER R"));
}

TEST(SoundText, ExtensionIsLastThreeCharactersUpperCased) {
    EXPECT_EQ(upper_extension("C:\\m\\a.Wav"), "WAV");
    EXPECT_EQ(upper_extension("b.mP3"), "MP3");
    EXPECT_EQ(upper_extension("av"), "AV");
    EXPECT_EQ(upper_extension(""), "");
    // Characters, not bytes: a name ending in Japanese keeps whole characters.
    EXPECT_EQ(upper_extension("曲.音楽"), ".音楽");
}

TEST(SoundText, ModeWordComparesSevenUnitsWithoutCuttingAtNul) {
    std::array<char16_t, 30> buf{};
    EXPECT_FALSE(starts_with_word(buf, u"playing"));
    std::u16string_view playing = u"playing";
    std::copy(playing.begin(), playing.end(), buf.begin());
    EXPECT_TRUE(starts_with_word(buf, u"playing"));
    buf[4] =
        u'\0'; // "play" written over it: the old "ng" behind the NUL does not make it "playing"
    EXPECT_FALSE(starts_with_word(buf, u"playing"));
    EXPECT_EQ(before_nul(buf), "play");
}

TEST(SoundText, Utf16RoundTripKeepsJapaneseAndSurrogatePairs) {
    const std::string text = "C:\\音楽\\😀 song.mp3";
    const std::u16string wide = to_utf16(text);
    EXPECT_EQ(wide.size(), text.size() - 6 - 4 + 2 + 2); // two 3-byte kanji, one pair
    EXPECT_EQ(to_utf8(wide), text);
    EXPECT_EQ(to_utf8(u"\xD800x"), "\xEF\xBF\xBDx"); // a lone surrogate becomes U+FFFD
}

} // namespace
} // namespace spirelle::sound_text
