/*
 * Pins down how a program is added to the `programs:` list in an xscreensaver settings text, and
 * how it is looked up there. Both functions work on strings alone, so each case is a literal text
 * with its expected result. The first test feeds the output of `xscreensaver_with` back into both
 * functions, tying insertion and lookup together.
 */
#include <gtest/gtest.h>

#include <string>

#include "linux/xscreensaver_list.h"

namespace spirelle {
namespace {

constexpr std::string_view Command = "spirelle --root --no-settings-file";
// Ends in a literal backslash and n, not a line break; each case appends `\` plus a newline if
// more entries follow, or a bare newline if the list ends here.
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
        // Empty when the program is already listed, hence the assert before the dereference below.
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
    // A list ends at the first line without a trailing backslash, so `spirelle` after `programs:
    // maze` doesn't count, nor does the longer name `spirelle-old`.
    for (const char* file :
         {"", "# programs: spirelle\n", "programs: maze \\n\\\n  qix\nspirelle: 1\n",
          "programs: maze\n  spirelle --root \\n\n", "programs: spirelle-old --root\n"})
        EXPECT_FALSE(xscreensaver_lists(file, "spirelle")) << file;
}

} // namespace
} // namespace spirelle
