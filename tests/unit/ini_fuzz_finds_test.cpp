#include <gtest/gtest.h>

#include <string>

#include "settings/ini.h"
#include "settings/settings.h"
#include "settings_temp_dir.h"

// Inputs that the fuzz targets of tests/fuzz found to break the reader.
namespace spirelle {
namespace {

using namespace std::string_literals;

// A value is the text in front of its first NUL, as a read into a buffer gives
// it; the bytes behind it are not part of it, whatever the file's encoding.
TEST(IniFuzzFinds, AValueEndsAtItsFirstNul) {
    const struct {
        const char* name;
        std::string file;
        const char* value;
    } cases[] = {
        {"code page 932", "[Section]\r\nk=300\0junk\r\n"s, "300"},
        {"NUL first", "[Section]\r\nk=\0 300\r\n"s, ""},
        {"keys in front of the first section", "k=j\0"s, "j"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[Section]\r\nk=\xE5\x80\xA4\0x\r\n"s, "値"},
        {"UTF-16",
         "\xFF\xFE[\0S\0e\0c\0t\0i\0o\0n\0]\0\r\0\n\0k\0=\0"
         "5\0\0\0x\0\r\0\n\0"s,
         "5"},
    };
    Temp_Dir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("Spirelle.ini", c.file);
        const std::string section = c.file.find('[') == std::string::npos ? "" : "Section";
        EXPECT_EQ(Ini_Read(section, "k", path), c.value) << c.name;
    }
}

// What that means for the saver: the number in front of the NUL is the setting.
TEST(IniFuzzFinds, ANulBehindANumberKeepsTheNumber) {
    Temp_Dir dir;
    const std::string path =
        dir.write("Spirelle.ini", "[Section]\r\n\xC1\xAD\xB0\xCC\xDE\x82\xCC\x90\x94=400\0\r\n"s);
    EXPECT_EQ(Load_Settings({path, ""}).Tube_Count, 400);
}

} // namespace
} // namespace spirelle
