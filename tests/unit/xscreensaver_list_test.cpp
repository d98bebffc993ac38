#include <gtest/gtest.h>

#include <string>

#include "linux/xscreensaver_list.h"

namespace spirelle {
namespace {

constexpr std::string_view Command = "spirelle --root --no-settings-file";
const std::string Entry = "\t\t\t\tspirelle --root --no-settings-file\t\t    \\n";
const std::string Opened = "programs:\t\t\t\t\t\t\t      \\\n";

TEST(XscreensaverList, TheCommandBecomesTheFirstEntryAndEveryOtherLineStays) {
    const struct {
        const char* name;
        std::string file, expected;
    } cases[] = {
        {"no file", "", Opened + Entry + "\n"},
        {"no list", "mode: one\nselected: 3", "mode: one\nselected: 3\n" + Opened + Entry + "\n"},
        {"entries below the name",
         "# kept\nmode: random\nprograms:   \\\n  maze --root \\n\\\n  -qix --root \\n\\\n\n"
         "lock: False\n",
         "# kept\nmode: random\n" + Opened + Entry +
             "\\\n  maze --root \\n\\\n  -qix --root "
             "\\n\\\n\nlock: False\n"},
        {"an entry beside the name", "programs: maze --root \\n\\\n  qix --root\nfade: False\n",
         Opened + Entry + "\\\n\t\t\t\tmaze --root \\n\\\n  qix --root\nfade: False\n"},
        {"a list of one line", "programs: maze --root\n",
         Opened + Entry + "\\\n\t\t\t\tmaze --root\n"},
        {"an empty list", "programs:\nmode: one\n", Opened + Entry + "\nmode: one\n"},
        {"CRLF lines", "programs: \\\r\n  maze \\n\r\n",
         "programs:\t\t\t\t\t\t\t      \\\r\n" + Entry + "\\\r\n  maze \\n\r\n"},
    };
    for (const auto& c : cases) {
        const auto out = xscreensaver_with(c.file, Command);
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(*out, c.expected) << c.name;
        EXPECT_TRUE(xscreensaver_lists(*out, "spirelle")) << c.name;
        EXPECT_FALSE(xscreensaver_with(*out, Command)) << c.name << ": a second run adds nothing";
    }
}

TEST(XscreensaverList, AProgramListedInAnyFormIsFoundAndOnlyInTheList) {
    for (const char* file :
         {"programs: spirelle --root\n", "programs: \\\n  maze \\n\\\n  -  spirelle -root \\n\\\n",
          "programs: \\\n  GL: /usr/libexec/xscreensaver/spirelle --root \\n\n",
          "programs: \\\n- GL: spirelle \\n\\\n\n"})
        EXPECT_TRUE(xscreensaver_lists(file, "spirelle")) << file;
    for (const char* file :
         {"", "# programs: spirelle\n", "programs: maze \\n\\\n  qix\nspirelle: 1\n",
          "programs: maze\n  spirelle --root \\n\n", "programs: spirelle-old --root\n"})
        EXPECT_FALSE(xscreensaver_lists(file, "spirelle")) << file;
}

// What stands at ~/.xscreensaver decides whether it is read and replaced:
// a FIFO, a device, a folder or a file of more than 1 MB is not read; a file
// whose mode refuses the user's writes is not replaced.
TEST(XscreensaverFile, OnlyARegularFileOfAtMostOneMegabyteIsTakenAndOnlyAWritableOneReplaced) {
    using Kind = Xscreensaver_File_Look::Kind;
    const auto look = [](Kind kind, std::uint64_t size = 0, std::uint32_t mode = 0,
                         bool user_may_write = true, std::string link_target = "") {
        return Xscreensaver_File_Look{kind, size, mode, user_may_write, std::move(link_target)};
    };
    const struct {
        Xscreensaver_File_Look look;
        const char* read;  // a part of the refusal to read; nullptr: read
        const char* write; // a part of the refusal to write; nullptr: written
    } cases[] = {
        {look(Kind::Missing), nullptr, nullptr},
        {look(Kind::Regular, 300, 0644, true), nullptr, nullptr},
        {look(Kind::Regular, Max_Xscreensaver_File, 0644, true), nullptr, nullptr},
        {look(Kind::Regular, Max_Xscreensaver_File + 1, 0644, true), "H is larger than 1 MB",
         nullptr},
        {look(Kind::Folder), "H is a folder, not a file; nothing is written", nullptr},
        {look(Kind::Other), "H is not a regular file (a FIFO, a device or a socket)", nullptr},
        {look(Kind::Other, 0, 0666, true, "/dev/zero"),
         "H (a link to /dev/zero) is not a regular file", nullptr},
        {look(Kind::Regular, 10, 0444, false, ""), nullptr,
         "H may not be written (its mode 0444 gives you no write permission); it is left as it is"},
    };
    for (const auto& c : cases) {
        const auto read = xscreensaver_read_refusal("H", c.look);
        const auto write = xscreensaver_write_refusal("H", c.look);
        EXPECT_EQ(read.has_value(), c.read != nullptr) << read.value_or("");
        if (c.read && read) {
            EXPECT_NE(read->find(c.read), std::string::npos) << *read;
        }
        EXPECT_EQ(write.has_value(), c.write != nullptr) << write.value_or("");
        if (c.write && write) {
            EXPECT_NE(write->find(c.write), std::string::npos) << *write;
        }
    }
}

TEST(XscreensaverFile, ALinkLeadsToItsTargetInTheLinksFolder) {
    EXPECT_EQ(link_destination("/home/u/.xscreensaver", "dotfiles/xss"), "/home/u/dotfiles/xss");
    EXPECT_EQ(link_destination("/home/u/.xscreensaver", "../v/xss"), "/home/u/../v/xss");
    EXPECT_EQ(link_destination("/home/u/.xscreensaver", "/etc/xss"), "/etc/xss");
    EXPECT_EQ(link_destination(".xscreensaver", "xss"), "xss");
}

} // namespace
} // namespace spirelle
