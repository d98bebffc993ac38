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
    bool random_fails = false, create_fails = false, write_fails = false, rename_fails = false;
    std::vector<std::string> names_tried;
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
        if (rename_fails || !files.count(from)) return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    void remove(const std::string& path) override { files.erase(path); }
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

TEST(WriteAtomic, EveryFailureLeavesTheOldFileByteForByteAndNoTemporaryFile) {
    const struct {
        const char* name;
        void (*set_up)(Fake_Calls&);
    } cases[] = {
        {"no random bytes", [](Fake_Calls& c) { c.random_fails = true; }},
        {"every name taken", [](Fake_Calls& c) { c.names_taken = 1000; }},
        {"the temporary file cannot be made", [](Fake_Calls& c) { c.create_fails = true; }},
        {"the bytes cannot all be written", [](Fake_Calls& c) { c.write_fails = true; }},
        {"the rename fails", [](Fake_Calls& c) { c.rename_fails = true; }},
        {"the file is read-only", [](Fake_Calls& c) { c.read_only.insert(Target); }},
    };
    for (const auto& c : cases) {
        Fake_Calls calls;
        calls.files[Target] = Old;
        c.set_up(calls);
        EXPECT_FALSE(write_atomic(calls, Target, "new")) << c.name;
        EXPECT_EQ(calls.files, (std::map<std::string, std::string>{{Target, Old}})) << c.name;
    }
}

// A name that somebody else put there first is not written into or removed.
TEST(WriteAtomic, ANameTakenByAnotherFileIsLeftAlone) {
    Fake_Calls calls;
    const std::string theirs = "dir/Spirelle.ini.000102030405060708090a0b0c0d0e0f.tmp";
    calls.files[theirs] = "theirs";
    calls.rename_fails = true;
    EXPECT_FALSE(write_atomic(calls, Target, "new"));
    EXPECT_EQ(calls.files, (std::map<std::string, std::string>{{theirs, "theirs"}}));
}

} // namespace
} // namespace spirelle::files
