/*
 * Checks reading and writing of ini files at the level of their bytes. Most tests put exact bytes
 * into a temporary file, call Ini_Read or Ini_Write, and compare either the value, in UTF-8, or
 * the bytes left on disk. A file may be in code page 932, UTF-8 with or without its mark, or
 * UTF-16, and a write has to keep the encoding it finds. Writes that could not be read back, or
 * that would change how other keys read, must fail and leave the file alone. Ini_Text does the
 * same work in memory and can also convert a text to UTF-8.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini.h"
#include "settings_temp_dir.h"

namespace spirelle {
namespace {

// A file in UTF-16, little-endian, with its byte-order mark.
std::string utf16le(std::u16string_view text) {
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        // The low byte goes first. A character beyond U+FFFF is already two units in the input, so
        // it comes out as its surrogate pair without special care.
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// gtest makes a new fixture for every test, so each starts with a temporary folder of its own and
// no ini file in it.
class Ini : public ::testing::Test {
  protected:
    Temp_Dir dir;
    // Must stay below dir: members are initialised in the order they are declared, and this one
    // uses dir.
    std::string path = dir.file("Spirelle.ini");

    std::string put(const std::string& bytes) { return dir.write("Spirelle.ini", bytes); }
    // Reads the file directly rather than through the code under test, so a fault in the reader
    // cannot hide one in the writer.
    std::string bytes() const { return Temp_Dir::read(path); }
    std::string read(std::string_view key, std::string_view section = "Section") {
        return Ini_Read(section, key, path);
    }
};

TEST_F(Ini, MissingFileSectionOrKeyReadsEmpty) {
    // Nothing has been put yet, so this is the case of the missing file.
    EXPECT_EQ(read("k"), "");
    put("[Section]\r\nk=v\r\n[Other]\r\nx=1\r\n");
    EXPECT_EQ(read("k"), "v");
    EXPECT_EQ(read("k", "Nowhere"), "");
    EXPECT_EQ(read("x"), "");
    EXPECT_EQ(read("missing"), "");
    EXPECT_EQ(Ini_Read("Section", "k", dir.file("")), ""); // a folder is no file
}

// Fixes the reading rules. Names match whatever their ASCII case, blanks around names and values
// go, the first of two equal keys wins, and the first '=' divides the line, so "eq=a=b" gives
// "a=b".
TEST_F(Ini, ReadsLikeTheSystemService) {
    put("[SECTION]\r\n"
        "  Key  =  two words  \r\n"
        "quoted=\"'kept'\"\r\n"
        "dup=first\r\n"
        "dup=second\r\n"
        "lone\r\n"
        "eq=a=b\r\n"
        "\xc1\xad\xb0\xcc\xde\x82\xcc\x90\x94= 300\r\n" // ﾁｭｰﾌﾞの数
        "UPPER=u\r\n"
        "lower=l\r\n"
        "=no name\r\n"
        "last=no line break");
    // Just one pair of quotes is taken off: "'kept'" in double quotes keeps its single ones. A
    // line without '=' is a key with an empty value. Half-width and full-width katakana are
    // different names, so the full-width spelling finds nothing.
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"kEY", "two words"}, {"quoted", "'kept'"}, {"dup", "first"},         {"lone", ""},
        {"eq", "a=b"},        {"ﾁｭｰﾌﾞの数", "300"}, {"チューブの数", ""},     {"upper", "u"},
        {"LOWER", "l"},       {"", "no name"},      {"last", "no line break"}};
    for (const auto& c : cases)
        EXPECT_EQ(read(c.key, "section"), c.value) << c.key;
}

// ア is 83 41 and ヂ is 83 61: folding the second byte as a letter would make
// them one key. 窟 (8C 41) and 径 (8C 61) likewise.
TEST_F(Ini, DoubleByteNamesWithAnAsciiLetterAsSecondByteMatchExactly) {
    // The file holds code page 932, while the names asked for below are UTF-8, so each lookup
    // crosses the two encodings.
    put("[\x83\x41]\r\n\x83\x41=upper\r\n\x8c\x41=B\r\n");
    EXPECT_EQ(read("ア", "ア"), "upper");
    EXPECT_EQ(read("ヂ", "ア"), "");
    EXPECT_EQ(read("ア", "ヂ"), "");
    EXPECT_EQ(read("窟", "ア"), "B");
    EXPECT_EQ(read("径", "ア"), "");

    // If the two names matched, this would replace the line of ア. It has to add a second key
    // instead.
    ASSERT_TRUE(Ini_Write("ア", "ヂ", "lower", path));
    EXPECT_EQ(bytes(), "[\x83\x41]\r\n\x83\x41=upper\r\n\x8c\x41=B\r\n\x83\x61=lower\r\n");
    EXPECT_EQ(read("ア", "ア"), "upper");
}

// ゾ is 83 5D: its second byte is ']' and must not end the section name.
TEST_F(Ini, SecondByteBracketDoesNotEndASectionName) {
    put("[\x83\x5d]\r\nk=1\r\n[\x83\x5dx]\r\nk=2\r\n");
    EXPECT_EQ(read("k", "ゾ"), "1");
    EXPECT_EQ(read("k", "ゾx"), "2");
}

TEST_F(Ini, LongValuesAreCutTo255BytesWithoutHalfACharacter) {
    // The limit counts bytes in code page 932, where あ takes two. Behind 254 letters it would end
    // at byte 256, so it is dropped whole; behind 253 it ends at 255 and stays.
    put("[Section]\r\na=" + std::string(300, 'x') + "\r\nb=" + std::string(254, 'x') +
        "\x82\xa0yyy\r\nc=" + std::string(253, 'x') + "\x82\xa0yyy\r\n");
    EXPECT_EQ(read("a"), std::string(255, 'x'));
    EXPECT_EQ(read("b"), std::string(254, 'x')); // あ would need bytes 255 and 256
    EXPECT_EQ(read("c"), std::string(253, 'x') + "あ");
}

// A byte that forms no character gives ・ and reading goes on behind it. In marked UTF-8 a cut
// character gives one ・ for each of its bytes, so E3 83 in front of b reads as two. Without a mark
// the whole file decides: a single FF makes E3 81 82 read as code page 932, 縺 followed by ・,
// instead of あ.
TEST_F(Ini, BytesThatFormNoCharacterReadAsTheDefaultCharacterInEveryEncoding) {
    const struct {
        const char* name;
        std::string file;
        const char* value;
    } cases[] = {
        {"code page 932: a lone first byte", "[Section]\r\nk=x\x82\r\n", "x・"},
        {"code page 932: no character", "[Section]\r\nk=\xfd\x35\r\n", "・5"},
        {"UTF-8 with its mark", "\xef\xbb\xbf[Section]\r\nk=\x82\r\n", "・"},
        {"UTF-8 with its mark: a cut character",
         "\xef\xbb\xbf[Section]\r\nk=a\xe3\x83"
         "b\r\n",
         "a・・b"},
        {"UTF-8 with its mark, beyond code page 932",
         "\xef\xbb\xbf[Section]\r\nk=\xf0\x9f\x8e\xb5\xff\r\n", "\xf0\x9f\x8e\xb5・"},
        {"UTF-8 throughout, without a mark", "[Section]\r\nk=\xe3\x81\x82\r\n", "あ"},
        {"UTF-8 but for one byte reads as code page 932", "[Section]\r\nk=\xe3\x81\x82\xff\r\n",
         "縺・"},
        {"UTF-16: a lone low surrogate", utf16le(u"[Section]\r\nk=a") + std::string("\x00\xDC", 2),
         "a・"},
        {"UTF-16: a last odd byte", utf16le(u"[Section]\r\nk=a") + "b", "a・"},
    };
    for (const auto& c : cases) {
        // Each row overwrites the same file, so nothing of the previous encoding is left.
        put(c.file);
        EXPECT_EQ(read("k"), c.value) << c.name;
    }
}

TEST_F(Ini, WriteCreatesTheFileWithTheSectionInCrLfLines) {
    // The first write creates both the file and the section; the second finds them. The blank in
    // front of 255 does not reach the file.
    ASSERT_TRUE(Ini_Write("Section", "色の波長", " 255", path));
    // ソ is 83 5C in code page 932, and 5C is also the backslash. It has to survive in a path as
    // half of a character.
    ASSERT_TRUE(Ini_Write("Section", "BGMﾌｧｲﾙ", "C:\\曲\\ソ.mp3", path));
    EXPECT_EQ(bytes(), "[Section]\r\n\x90\x46\x82\xcc\x94\x67\x92\xb7=255\r\nBGM\xcc\xa7\xb2\xd9=C:"
                       "\\\x8b\xc8\\\x83\x5c.mp3\r\n");
    EXPECT_EQ(read("BGMﾌｧｲﾙ"), "C:\\曲\\ソ.mp3");
}

// A replaced line keeps the key's spelling and its own line ending but loses the blanks around the
// name and value, so "  KEY = old  " becomes "KEY=new". An added line ends in CR LF and goes
// behind the section's last key, in front of any blank line. A last line without a break gets one
// first.
TEST_F(Ini, WriteChangesOnlyTheKeysLine) {
    const struct {
        // Of two equal sections the first is written, even if only the second has the key, because
        // a read looks no further than the first.
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        std::string after;
    } cases[] = {
        {"replaces in its line, keeping the key's spelling and the other lines",
         "; note\n[section]\n  KEY = old  \n\nb=2\n", "Section", "key",
         "; note\n[section]\nKEY=new\n\nb=2\n"},
        {"adds behind the last key of the section", "[Section]\r\na=1\r\n\r\n[Other]\r\nb=2\r\n",
         "Section", "k", "[Section]\r\na=1\r\nk=new\r\n\r\n[Other]\r\nb=2\r\n"},
        {"adds to a section without keys", "[Section]\r\n[Other]\r\n", "Section", "k",
         "[Section]\r\nk=new\r\n[Other]\r\n"},
        {"adds behind a last line without line break", "[Section]\r\na=1", "Section", "k",
         "[Section]\r\na=1\r\nk=new\r\n"},
        {"creates the section at the end", "[Other]\r\nb=2", "Section", "k",
         "[Other]\r\nb=2\r\n[Section]\r\nk=new\r\n"},
        {"writes into the first of two equal sections", "[Section]\r\na=1\r\n[Section]\r\nk=2\r\n",
         "Section", "k", "[Section]\r\na=1\r\nk=new\r\n[Section]\r\nk=2\r\n"},
        {"replaces the first of two equal keys", "[Section]\r\nk=1\r\nk=2\r\n", "Section", "k",
         "[Section]\r\nk=new\r\nk=2\r\n"},
        {"keeps a UTF-8 file in UTF-8", "\xef\xbb\xbf[Section]\r\n色=あ\r\n", "Section", "色",
         "\xef\xbb\xbf[Section]\r\n色=new\r\n"},
        {"keeps a UTF-16 file in UTF-16", utf16le(u"[Section]\r\n色=あ\r\n𝄞=1\r\n"), "Section", "k",
         utf16le(u"[Section]\r\n色=あ\r\n𝄞=1\r\nk=new\r\n")},
    };
    for (const auto& c : cases) {
        put(c.before);
        ASSERT_TRUE(Ini_Write(c.section, c.key, "new", path)) << c.name;
        EXPECT_EQ(bytes(), c.after) << c.name;
        // The bytes can be right and the value still not be found, so the write is also read back.
        EXPECT_EQ(read(c.key, c.section), "new") << c.name;
    }
}

TEST_F(Ini, ValueKeepsTrailingBlanksAndLosesLeadingOnes) {
    ASSERT_TRUE(Ini_Write("Section", "k", "  a b  ", path));
    // The trailing blanks are stored but not seen by a read, which trims both ends.
    EXPECT_EQ(bytes(), "[Section]\r\nk=a b  \r\n");
    EXPECT_EQ(read("k"), "a b");
}

TEST_F(Ini, NamesLongerThan128CharactersAreCut) {
    std::string key;
    for (int i = 0; i < 130; ++i)
        key += "あ"; // 130 characters, 390 bytes of UTF-8
    // The name is cut by characters, not bytes: 128 of あ are 256 bytes in code page 932 and 384 in
    // UTF-8.
    ASSERT_TRUE(Ini_Write("Section", key, "1", path));
    std::string expected = "[Section]\r\n";
    for (int i = 0; i < 128; ++i)
        expected += "\x82\xa0";
    EXPECT_EQ(bytes(), expected + "=1\r\n");
    // A read does not cut the name it is given, so all 130 characters match no key in the file.
    EXPECT_EQ(read(key), "");
}

// Every refused input would read back differently or be taken for something else. A line break
// would start a new line, "[Other]" as a key would become a section, a leading ';' a comment, and
// a pair of quotes would be stripped by the next read.
TEST_F(Ini, RefusedWritesLeaveTheFileAsItWas) {
    const std::string before = "[Section]\r\nk=1\r\n[Other]\r\nx=2\r\n";
    const struct {
        const char* name;
        std::string section, key, value;
    } cases[] = {
        {"a character code page 932 lacks", "Section", "k", "\xf0\x9f\x8e\xb5"},
        {"a line break in the value", "Section", "k", "1\r\n[Evil]"},
        {"a line break in the key", "Section", "k\nx", "1"},
        {"a line break in the section", "Sec\rtion", "k", "1"},
        {"a NUL in the value", "Section", "k", std::string("1\0x", 3)},
        {"'=' in the key", "Section", "a=b", "1"},
        {"an empty key", "Section", " ", "1"},
        {"an empty section", "", "k", "1"},
        {"']' in the section", "Sec]tion", "k", "1"},
        {"']' in a new section", "New]", "k", "1"},
        {"a key that reads as a section line", "Section", "[Other]", "1"},
        {"a key starting with '['", "Section", "[k", "1]"},
        {"a key starting with ';'", "Section", " ;k", "1"},
        {"a value inside quotes", "Section", "k", " \"1\" "},
        {"a value inside single quotes", "Section", "x", "'1'"},
        {"a value longer than 255 bytes", "Section", "k", std::string(256, 'v')},
        {"a value of 255 bytes in code page 932 but more in UTF-8", "Section", "k",
         std::string(254, 'v') + "あ"},
    };
    for (const auto& c : cases) {
        // Puts the file back before each row, so one wrongly accepted write cannot affect the rows
        // behind it.
        put(before);
        EXPECT_FALSE(Ini_Write(c.section, c.key, c.value, path)) << c.name;
        EXPECT_EQ(bytes(), before) << c.name;
    }
    // Just inside the limits.
    EXPECT_TRUE(Ini_Write("Section", "k", std::string(253, 'v') + "あ", path));
    // Quotes are refused only as a matching pair around the value, and ';' and '[' only at the
    // start of a key.
    EXPECT_TRUE(Ini_Write("Section", "k;[", "'1\"", path));
    // A section may begin with '[' and a value may hold ']'; the read at the end shows that
    // "[[Sec]" is found as "[Sec".
    EXPECT_TRUE(Ini_Write("[Sec", "k", "x]", path));
    EXPECT_EQ(read("k;["), "'1\"");
    EXPECT_EQ(read("k", "[Sec"), "x]");
}

// Whatever the file holds, a write that succeeds reads back as written
// (blanks around the value aside) and leaves every other key of every
// section reading as before; one that is refused leaves the bytes.
TEST_F(Ini, AWriteChangesHowNoOtherKeyReads) {
    // Starting files of many shapes: empty, without a final break, with keys before the first
    // section, with repeated, unclosed or oddly ended section lines, with CR alone as the line
    // break, with bytes that form no character, and in other encodings.
    const std::string files[] = {
        "",
        "[Section]\r\nk=1\r\n[Other]\r\na=2\r\n",
        "[Other]\r\na=2",
        "[Section]",
        "k=0\r\n[Section]\r\nk=1\r\n",
        "[Section]\r\na=1\r\n[Other]\r\na=9\r\n[Section]\r\nk=2\r\n",
        "[Section] tail\r\nk=1\r\n[Open\r\nk=2\r\n",
        "[Section]\ra=1\r[Other]\rb=2",
        "; c\n\n[Section]\n\n;c=1\n  K = 1  \n\nlone\n",
        "[a]b]\r\nk=1\r\n[\x83\x5d]\r\nk=3\r\n",
        "[Section]\r\nk=x\x82\r\n[Other]\r\na=\xfd\r\n",
        "\xef\xbb\xbf[Section]\r\nk=\x82\r\n[Other]\r\na=\xe3\x81\x82\r\n",
        utf16le(u"[Section]\r\nk=1\r\n[Other]\r\na=2\r\n"),
    };
    const struct {
        const char* section;
        const char* key;
        std::string value;
        // Whether the write is accepted. It holds for every file above, so acceptance here depends
        // on the write alone.
        bool stored;
    } writes[] = {
        {"Section", "k", "new", true},
        {"Section", "x", " 255", true},
        {"Other", "a", "v v ", true},
        {"New", "k", "1", true},
        {"Other", "k", "'q", true},
        {"ゾ", "k", "2", true},
        {"Section", "k", std::string(255, 'x'), true},
        {"a]b", "k", "1", false},
        {"Section", "[Other]", "v", false},
        {"Section", ";c", "1", false},
        {"Section", "k", "\"q\"", false},
        {"Other", "a", std::string(256, 'x'), false},
        {"Section", "k", "1\r\n[Other]", false},
    };
    // The empty name stands for the keys in front of the first section.
    const char* sections[] = {"Section", "Other", "New", "a", "ゾ", "Open", ""};
    // Includes names that the refused writes try to create, such as "[Other]" and ";c", so a stray
    // line would show up as a changed value.
    const char* keys[] = {"k", "a", "b", "x", "[Other]", ";c", "lone"};
    // Takes a picture of all pairs, section by section and key by key. The comparison loop further
    // down has to walk in the same order.
    const auto read_every_pair = [&] {
        std::vector<std::string> values;
        for (const char* s : sections)
            for (const char* k : keys)
                values.push_back(read(k, s));
        return values;
    };
    for (const std::string& file : files) {
        for (const auto& w : writes) {
            // PrintToString makes line breaks and raw bytes visible in the failure message.
            const std::string name =
                std::string(w.section) + "/" + w.key + " into " + ::testing::PrintToString(file);
            put(file);
            // Has to be taken before the write, as it is the only record of how the other keys
            // read.
            const std::vector<std::string> before = read_every_pair();
            const bool stored = Ini_Write(w.section, w.key, w.value, path);
            EXPECT_EQ(stored, w.stored) << name;
            if (!stored) {
                EXPECT_EQ(bytes(), file) << name;
                continue;
            }
            const std::string_view v = w.value;
            // The stored value is expected without its outer blanks: for "v v " first is 0 and
            // last is 2, giving the three characters "v v". No accepted value consists of blanks
            // alone, so neither search comes back empty-handed.
            const std::size_t first = v.find_first_not_of(' '), last = v.find_last_not_of(' ');
            EXPECT_EQ(read(w.key, w.section), v.substr(first, last - first + 1)) << name;
            const std::vector<std::string> after = read_every_pair();
            std::size_t i = 0;
            for (const char* s : sections)
                for (const char* k : keys) {
                    // Skips the one pair that was meant to change. The views compare text;
                    // comparing the char pointers would compare addresses.
                    if (std::string_view(s) != w.section || std::string_view(k) != w.key) {
                        EXPECT_EQ(after[i], before[i]) << name << ": " << s << "/" << k;
                    }
                    // Stands outside the condition, so that the index stays in step with the
                    // skipped pair too.
                    ++i;
                }
        }
    }
}

// Bytes of code page 932 that would make the whole file valid UTF-8 (ﾃｩ is
// C3 A9, é in UTF-8) would change how the file reads: such a write is not
// made in code page 932, and the text in memory can become UTF-8 instead.
TEST_F(Ini, AWriteNeverChangesTheEncodingTheFileReadsIn) {
    // Plain ASCII counts as code page 932, so one added value can tip the whole file.
    put("[Section]\r\nk=1\r\n");
    EXPECT_FALSE(Ini_Write("Section", "k", "ﾃｩ", path));
    EXPECT_EQ(bytes(), "[Section]\r\nk=1\r\n");

    // Works on a copy in memory; the file stays as it is until put() below.
    auto text = Ini_Text::of_file(bytes());
    ASSERT_TRUE(text);
    // Two kinds of failure are kept apart. Not_In_Encoding can be cured by converting to UTF-8, as
    // the next steps do, while Refused is about the value itself and would remain.
    EXPECT_EQ(text->write("Section", "k", "ﾃｩ"), Ini_Text::Written::Not_In_Encoding);
    EXPECT_EQ(text->write("Section", "k", "\xf0\x9f\x8e\xb5"), Ini_Text::Written::Not_In_Encoding);
    EXPECT_EQ(text->write("Section", "k", std::string(256, 'v')), Ini_Text::Written::Refused);
    ASSERT_TRUE(text->to_utf8());
    EXPECT_EQ(text->encoding(), Ini_Encoding::Utf8_Mark);
    EXPECT_EQ(text->write("Section", "k", "ﾃｩ"), Ini_Text::Written::Done);
    // The text carries the UTF-8 mark now, and it is the mark that makes the same value read back
    // as written.
    put(*text->file_bytes());
    EXPECT_EQ(read("k"), "ﾃｩ");

    // A file in UTF-8 without its mark takes UTF-8 and stays without it.
    put("[Section]\nk=é\n");
    EXPECT_EQ(Ini_Encoding_Of(bytes()), Ini_Encoding::Utf8);
    // The added line ends in CR LF although the existing lines end in LF alone.
    ASSERT_TRUE(Ini_Write("Section", "色", "ソ", path));
    EXPECT_EQ(bytes(), "[Section]\nk=é\n色=ソ\r\n");
    // A byte that forms no character would turn it into code page 932.
    EXPECT_FALSE(Ini_Write("Section", "\xff", "1", path));
    EXPECT_FALSE(Ini_Write("Section", "n", "\xe3\x81", path));
    EXPECT_EQ(bytes(), "[Section]\nk=é\n色=ソ\r\n");

    // Code page 932 with a byte that forms no character cannot become UTF-8.
    auto stray = Ini_Text::of_file(std::string("[Section]\r\nk=\xfd\r\n"));
    ASSERT_TRUE(stray);
    // A failed conversion must leave the text untouched, so the stray byte is still there
    // afterwards.
    EXPECT_FALSE(stray->to_utf8());
    EXPECT_EQ(stray->file_bytes(), "[Section]\r\nk=\xfd\r\n");
}

// A mark in front settles the encoding, even if the rest breaks its rules, as 82 does behind EF BB
// BF. Without one, a file is UTF-8 only if all of it is strictly valid and some of it is not
// ASCII; otherwise it is code page 932.
TEST(IniEncoding, TheBytesTellTheEncoding) {
    const struct {
        std::string bytes;
        Ini_Encoding encoding;
    } cases[] = {
        {"", Ini_Encoding::Cp932},
        {"[Section]\r\nk=1\r\n", Ini_Encoding::Cp932}, // plain ASCII reads alike in both
        {"k=\x82\xa0", Ini_Encoding::Cp932},
        {"k=\xe3\x81\x82", Ini_Encoding::Utf8},
        {"k=\xe3\x81", Ini_Encoding::Cp932},         // a cut character
        {"k=\xc0\xaf", Ini_Encoding::Cp932},         // an overlong form
        {"k=\xed\xa0\x80", Ini_Encoding::Cp932},     // a surrogate
        {"k=\xf4\x90\x80\x80", Ini_Encoding::Cp932}, // beyond U+10FFFF
        {"k=\xf0\x9f\x8e\xb5", Ini_Encoding::Utf8},
        {"\xef\xbb\xbfk=\x82", Ini_Encoding::Utf8_Mark},
        {"\xff\xfek\0", Ini_Encoding::Utf16le},
        {"\xfe\xff\0k", Ini_Encoding::Utf16be},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ini_Encoding_Of(c.bytes), c.encoding) << ::testing::PrintToString(c.bytes);
}

TEST_F(Ini, MalformedUtf16FileIsReadButNotReplaced) {
    // The length is given because the lone surrogate begins with a NUL byte, where a plain literal
    // would end.
    const std::string broken =
        utf16le(u"[Section]\r\nk=1\r\nb=") + std::string("\x00\xD8", 2); // a lone high surrogate
    put(broken);
    EXPECT_EQ(read("k"), "1");
    EXPECT_EQ(read("b"), "・");
    // The key written is not the damaged one. The write is refused all the same, since the file
    // cannot be rewritten without altering the bad unit.
    EXPECT_FALSE(Ini_Write("Section", "k", "2", path));
    EXPECT_EQ(bytes(), broken);
}

TEST_F(Ini, FailedWritesLeaveNoTemporaryFiles) {
    // The folder does not exist, and the count below shows that it is not created either.
    EXPECT_FALSE(Ini_Write("Section", "k", "1", dir.file("missing/Spirelle.ini")));
    // A folder under the target's name makes the write fail at a path whose parent does exist.
    std::filesystem::create_directory(dir.file("folder.ini"));
    EXPECT_FALSE(Ini_Write("Section", "k", "1", dir.file("folder.ini")));
    ASSERT_TRUE(Ini_Write("Section", "k", "1", path));
    // Counts everything left after two failed writes and one that worked. A forgotten temporary
    // file would raise the number above two.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.file("")))
        ++entries;
    EXPECT_EQ(entries, 2u); // folder.ini and Spirelle.ini
}

} // namespace
} // namespace spirelle
