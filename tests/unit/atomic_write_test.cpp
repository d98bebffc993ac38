#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "seams/files.h"

namespace spirelle::files {
namespace {

// The system's file calls over a folder in memory, each of which can be
// made to fail.
class Fake_Calls final : public Replace_Calls {
  public:
    std::map<std::string, std::string> files;
    std::set<std::string> read_only;
    int names_taken = 0; // so many names clash before one is free
    bool random_fails = false, create_fails = false, write_fails = false;
    int renames_failing = 0; // so many renames fail before one goes through
    std::vector<std::string> names_tried;
    int pauses = 0;
    unsigned char next_random = 0;

    bool may_replace(const std::string& path) override { return !read_only.count(path); }
    bool random_bytes(std::span<unsigned char> out) override {
        if (random_fails) return false;
        for (unsigned char& b : out)
            b = next_random++;
        return true;
    }
    Made create_new(const std::string& path, const std::string& bytes) override {
        names_tried.push_back(path);
        if (files.count(path) || names_taken-- > 0) return Made::Name_Taken;
        if (create_fails) return Made::Not_Created;
        // A write that fails leaves part of the bytes behind.
        files[path] = write_fails ? bytes.substr(0, bytes.size() / 2) : bytes;
        return write_fails ? Made::Not_Written : Made::Done;
    }
    bool rename_over(const std::string& from, const std::string& to) override {
        if (renames_failing-- > 0 || !files.count(from)) return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    void remove(const std::string& path) override { files.erase(path); }
    void pause(std::chrono::milliseconds) override { ++pauses; }
};

const std::string Target = "dir/Spirelle.ini";
const std::string Old = "[Section]\r\nk=old\r\n";

TEST(WriteAtomic, ReplacesThroughAFreshUnpredictableName) {
    Fake_Calls calls;
    calls.files[Target] = Old;
    calls.names_taken = 2;
    ASSERT_TRUE(write_atomic(calls, Target, "new"));
    EXPECT_EQ(calls.files, (std::map<std::string, std::string>{{Target, "new"}}));
    // Each clash draws a new name: 128 random bits, never a counter.
    ASSERT_EQ(calls.names_tried.size(), 3u);
    const std::set<std::string> distinct(calls.names_tried.begin(), calls.names_tried.end());
    EXPECT_EQ(distinct.size(), 3u);
    for (const std::string& name : calls.names_tried)
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(dir/Spirelle\.ini\.[0-9a-f]{32}\.tmp)")))
            << name;
    EXPECT_EQ(calls.names_tried[0], "dir/Spirelle.ini.000102030405060708090a0b0c0d0e0f.tmp");
}

// Only a folder (or file) that may not be written sends a save elsewhere;
// no room, or a file that stays held, fails it.
TEST(WriteAtomic, EveryFailureLeavesTheOldFileByteForByteAndNoTemporaryFile) {
    const struct {
        const char* name;
        void (*set_up)(Fake_Calls&);
        Replaced outcome;
    } cases[] = {
        {"no random bytes", [](Fake_Calls& c) { c.random_fails = true; }, Replaced::Failed},
        {"every name taken", [](Fake_Calls& c) { c.names_taken = 1000; }, Replaced::Not_Writable},
        {"the temporary file cannot be made", [](Fake_Calls& c) { c.create_fails = true; },
         Replaced::Not_Writable},
        {"the bytes cannot all be written (a full disk)",
         [](Fake_Calls& c) { c.write_fails = true; }, Replaced::Failed},
        {"the rename keeps failing", [](Fake_Calls& c) { c.renames_failing = 1000; },
         Replaced::Failed},
        {"the file is read-only", [](Fake_Calls& c) { c.read_only.insert(Target); },
         Replaced::Not_Writable},
    };
    for (const auto& c : cases) {
        Fake_Calls calls;
        calls.files[Target] = Old;
        c.set_up(calls);
        EXPECT_EQ(replace_file(calls, Target, "new"), c.outcome) << c.name;
        EXPECT_EQ(calls.files, (std::map<std::string, std::string>{{Target, Old}})) << c.name;
    }
}

// Another process replacing the file at that moment makes a rename fail for
// a while: it is tried again after a pause, a few times, then given up.
TEST(WriteAtomic, ARenameThatFailsIsTriedAgainAFewTimes) {
    Fake_Calls calls;
    calls.files[Target] = Old;
    calls.renames_failing = 2;
    EXPECT_EQ(replace_file(calls, Target, "new"), Replaced::Done);
    EXPECT_EQ(calls.files, (std::map<std::string, std::string>{{Target, "new"}}));
    EXPECT_EQ(calls.pauses, 2);

    calls.renames_failing = 1000;
    EXPECT_EQ(replace_file(calls, Target, "newer"), Replaced::Failed);
    EXPECT_EQ(calls.files, (std::map<std::string, std::string>{{Target, "new"}}));
    EXPECT_LE(calls.pauses, 2 + 10); // a bounded wait
}

// A name that somebody else put there first is not written into or removed.
TEST(WriteAtomic, ANameTakenByAnotherFileIsLeftAlone) {
    Fake_Calls calls;
    const std::string theirs = "dir/Spirelle.ini.000102030405060708090a0b0c0d0e0f.tmp";
    calls.files[theirs] = "theirs";
    calls.renames_failing = 1000;
    EXPECT_FALSE(write_atomic(calls, Target, "new"));
    EXPECT_EQ(calls.files, (std::map<std::string, std::string>{{theirs, "theirs"}}));
}

} // namespace
} // namespace spirelle::files
