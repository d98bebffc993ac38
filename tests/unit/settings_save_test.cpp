#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "seams/files.h"
#include "settings/convert.h"
#include "settings/ini.h"
#include "settings/settings.h"
#include "settings/settings_table.h"
#include "settings_temp_dir.h"

namespace spirelle {
namespace {

// What the dialog's OK writes, in its order.
Ini_Writes dialog_writes(const std::string& music) {
    return {{std::string(setting_key(Setting::From)), number_text(255)},
            {std::string(setting_key(Setting::To)), number_text(65280)},
            {std::string(setting_key(Setting::Wave_Len)), number_text(400)},
            {std::string(setting_key(Setting::Tube_Count)), number_text(250)},
            {std::string(setting_key(Setting::Twirl_Degree)), number_text(-3)},
            {std::string(setting_key(Setting::Twirl_Auto)), number_text(0)},
            {std::string(setting_key(Setting::Background)), number_text(0)},
            {std::string(setting_key(Setting::BGM_Kind)), number_text(2)},
            {std::string(setting_key(Setting::BGM_Track)), number_text(7)},
            {std::string(setting_key(Setting::BGM_File)), music},
            {std::string(setting_key(Setting::Monitor_Layout)), number_text(1)}};
}

class SaveSequence : public ::testing::Test {
  protected:
    Temp_Dir dir;
    Ini_Location where{dir.file("program/Spirelle.ini"), dir.file("appdata/Spirelle/Spirelle.ini")};
    SaveSequence() { std::filesystem::create_directory(dir.file("program")); }
};

TEST_F(SaveSequence, NewFileBesideTheProgramHoldsTheKeysInOrderAndLoadsBack) {
    const std::string music = dir.write("曲.mp3", "ID3");
    ASSERT_EQ(Save_Sequence(where, dialog_writes(music)), where.beside_program);
    EXPECT_FALSE(std::filesystem::exists(where.per_user));
    const std::string expected_start = "[Section]\r\n\x90\x46\x82\xcc\x94\xcd\x88\xcd(F)=255\r\n"
                                       "\x90\x46\x82\xcc\x94\xcd\x88\xcd(T)=65280\r\n";
    const std::string written = Temp_Dir::read(where.beside_program);
    EXPECT_EQ(written.substr(0, expected_start.size()), expected_start);
    // The monitor layout comes last, its half-width katakana one byte each.
    const std::string layout_line = "\xd3\xc6\xc0\xb0=1\r\n";
    EXPECT_TRUE(written.ends_with(layout_line)) << written;

    const Settings s = Load_Settings(where);
    EXPECT_EQ(s.Ring_Color[0], 255);
    EXPECT_EQ(s.Ring_Color[1], 65280);
    EXPECT_EQ(s.Ring_Color[2], 0);
    EXPECT_EQ(s.Wave_Len, 400);
    EXPECT_EQ(s.Tube_Count, 250);
    EXPECT_EQ(s.Twirl_Degree, -3.0);
    EXPECT_EQ(s.Twirl_Auto, 0);
    EXPECT_EQ(s.BGM_Kind, 2);
    EXPECT_EQ(s.BGM_Track, 7);
    EXPECT_EQ(s.BGM_File, music);
    EXPECT_EQ(s.Frame_Rate, 60);
    EXPECT_EQ(s.Monitor_Layout, 1);
}

TEST_F(SaveSequence, ExistingPerUserFileTakesTheSave) {
    std::filesystem::create_directories(dir.file("appdata/Spirelle"));
    dir.write("appdata/Spirelle/Spirelle.ini", "[Section]\r\n");
    const std::string beside_before = dir.write("program/Spirelle.ini", "[Section]\r\nx=1\r\n");
    ASSERT_EQ(Save_Sequence(where, {{std::string(setting_key(Setting::Tube_Count)), " 222"}}),
              where.per_user);
    EXPECT_EQ(Temp_Dir::read(where.beside_program), "[Section]\r\nx=1\r\n");
    EXPECT_EQ(Load_Settings(where).Tube_Count, 222);
}

// A folder that may not be written stands in as one whose program folder is gone.
TEST_F(SaveSequence, UnwritableProgramFolderFallsBackToANewPerUserFile) {
    where.beside_program = dir.file("read-only/Spirelle.ini");
    ASSERT_EQ(Save_Sequence(where, dialog_writes("")), where.per_user);
    EXPECT_EQ(Load_Settings(where).Tube_Count, 250);
}

// The longest name a folder allows: the file reads, but the temporary file
// beside it cannot be made, so it cannot be replaced.
TEST_F(SaveSequence, NewPerUserFileKeepsWhatTheFileBesideTheProgramHeld) {
    const std::string beside_bytes = "[Section]\r\n\xcc\xda\xb0\xd1\xda\xb0\xc4= 30\r\n"
                                     "\xc1\xad\xb0\xcc\xde\x82\xcc\x90\x94= 201\r\n";
    where.beside_program = dir.write("program/" + std::string(251, 's') + ".ini", beside_bytes);
    ASSERT_EQ(Save_Sequence(where, dialog_writes("")), where.per_user);
    EXPECT_EQ(Temp_Dir::read(where.beside_program), beside_bytes);
    const Settings s = Load_Settings(where);
    EXPECT_EQ(s.Tube_Count, 250);
    EXPECT_EQ(s.Frame_Rate, 30); // a key the dialog never writes
}

TEST_F(SaveSequence, NowhereToWriteGivesNothing) {
    dir.write("appdata", "a file where the folder should be");
    where.beside_program = dir.file("read-only/Spirelle.ini");
    EXPECT_EQ(Save_Sequence(where, dialog_writes("")), std::nullopt);
    EXPECT_EQ(Save_Sequence({where.beside_program, ""}, dialog_writes("")), std::nullopt);
}

TEST_F(SaveSequence, AValueThatNoEncodingHoldsFailsTheSaveAndWritesNothing) {
    const std::string before = dir.write("program/Spirelle.ini", "[Section]\r\nx=1\r\n");
    for (const std::string& music : {std::string(256, 'm'), std::string("C:\\a\r\n[Evil]")}) {
        EXPECT_EQ(Save_Sequence(where, dialog_writes(music)), std::nullopt);
        EXPECT_EQ(Temp_Dir::read(where.beside_program), "[Section]\r\nx=1\r\n");
        EXPECT_FALSE(std::filesystem::exists(where.per_user)); // the keys stay in one file
    }
}

// A save keeps the file's encoding, and the lines it does not write keep
// their bytes; plain ASCII takes the new keys in code page 932, as a new file.
TEST_F(SaveSequence, TheFileKeepsItsEncoding) {
    const std::string tubes_utf8 = "\xef\xbe\x81\xef\xbd\xad\xef\xbd\xb0\xef\xbe\x8c\xef\xbe\x9e"
                                   "\xe3\x81\xae\xe6\x95\xb0"; // ﾁｭｰﾌﾞの数
    const std::string tubes_cp932 = "\xc1\xad\xb0\xcc\xde\x82\xcc\x90\x94";
    const struct {
        const char* name;
        std::string before, kept_line, tubes_line;
    } cases[] = {
        {"UTF-8 without a mark", "[Section]\n" + tubes_utf8 + "=450\n; メモ\n", "; メモ\n",
         tubes_utf8 + "=250\n"},
        {"UTF-8 with its mark", "\xef\xbb\xbf[Section]\r\n; メモ\r\n", "; メモ\r\n",
         tubes_utf8 + "=250\r\n"},
        {"code page 932", "[Section]\r\n; \x83\x81\x83\x82\r\n" + tubes_cp932 + "= 450\r\n",
         "; \x83\x81\x83\x82\r\n", tubes_cp932 + "=250\r\n"},
        {"plain ASCII", "[Section]\r\n; note\r\n", "; note\r\n", tubes_cp932 + "=250\r\n"},
    };
    for (const auto& c : cases) {
        dir.write("program/Spirelle.ini", c.before);
        ASSERT_EQ(Save_Sequence(where, dialog_writes("")), where.beside_program) << c.name;
        const std::string after = Temp_Dir::read(where.beside_program);
        EXPECT_EQ(after.substr(0, 3) == "\xef\xbb\xbf", c.before.substr(0, 3) == "\xef\xbb\xbf")
            << c.name;
        EXPECT_NE(after.find(c.kept_line), std::string::npos) << c.name << ": " << after;
        EXPECT_NE(after.find(c.tubes_line), std::string::npos) << c.name << ": " << after;
        EXPECT_EQ(Load_Settings(where).Tube_Count, 250) << c.name;
        EXPECT_EQ(Load_Settings(where).Twirl_Degree, -3.0) << c.name;
    }
}

// A music path that code page 932 cannot hold is kept whole: a file in code
// page 932 becomes UTF-8 behind a byte-order mark, every line reading as before.
TEST_F(SaveSequence, APathBeyondCodePage932TurnsTheFileIntoUtf8WithAMark) {
    const std::string music = dir.write("Café Müller 〜.mp3", "ID3");
    const std::string before = "[Section]\r\n; \x83\x81\x83\x82\r\n"
                               "\xcc\xda\xb0\xd1\xda\xb0\xc4= 30\r\n"; // ; メモ, ﾌﾚｰﾑﾚｰﾄ
    dir.write("program/Spirelle.ini", before);
    ASSERT_EQ(Save_Sequence(where, dialog_writes(music)), where.beside_program);
    const std::string after = Temp_Dir::read(where.beside_program);
    EXPECT_EQ(after.rfind("\xef\xbb\xbf[Section]\r\n; メモ\r\nﾌﾚｰﾑﾚｰﾄ= 30\r\n", 0), 0u) << after;
    EXPECT_NE(after.find("BGMﾌｧｲﾙ=" + music + "\r\n"), std::string::npos) << after;
    const Settings s = Load_Settings(where);
    EXPECT_EQ(s.BGM_File, music);
    EXPECT_EQ(s.BGM_Kind, 2);
    EXPECT_EQ(s.Frame_Rate, 30);
    EXPECT_EQ(s.Tube_Count, 250);

    // A new file too.
    std::filesystem::remove(where.beside_program);
    ASSERT_EQ(Save_Sequence(where, dialog_writes(music)), where.beside_program);
    EXPECT_EQ(Temp_Dir::read(where.beside_program).rfind("\xef\xbb\xbf[Section]\r\n", 0), 0u);
    EXPECT_EQ(Load_Settings(where).BGM_File, music);
}

// The system's calls of a replace, each of which can be made to fail; the
// rest are the system's own.
class Failing_Calls final : public files::Replace_Calls {
  public:
    std::optional<Made> made_instead;
    int renames_failing = 0;
    int renames = 0;

    std::string read_only; // a file that may not be written, as the system says of one
    bool may_replace(const std::string& path) override {
        return path != read_only && real.may_replace(path);
    }
    bool random_bytes(std::span<unsigned char> out) override { return real.random_bytes(out); }
    std::string failing_folder; // creates fail only here
    Made create_new(const std::string& path, const std::string& bytes) override {
        if (!made_instead || path.rfind(failing_folder, 0) != 0)
            return real.create_new(path, bytes);
        // A disk that is full takes the file but not all of its bytes.
        if (*made_instead == Made::Not_Written) real.create_new(path, bytes.substr(0, 1));
        return *made_instead;
    }
    bool rename_over(const std::string& from, const std::string& to) override {
        ++renames;
        return renames_failing-- <= 0 && real.rename_over(from, to);
    }
    void remove(const std::string& path) override { real.remove(path); }
    void pause(std::chrono::milliseconds) override {}

  private:
    files::Replace_Calls& real = files::system_replace_calls();
};

// Every key goes in with one replace: a save that fails leaves the file byte
// for byte as it was, and only a folder that may not be written sends the
// save to the per-user file.
TEST_F(SaveSequence, ASaveIsOneReplaceThatFailsWhole) {
    const std::string before = "[Section]\r\n\xc1\xad\xb0\xcc\xde\x82\xcc\x90\x94= 300\r\n";
    const struct {
        const char* name;
        std::optional<files::Replace_Calls::Made> made;
        int renames_failing;
        std::optional<std::string> written; // "beside" or "per-user"
    } cases[] = {
        {"the disk is full", files::Replace_Calls::Made::Not_Written, 0, std::nullopt},
        {"another process holds the file throughout", std::nullopt, 1000, std::nullopt},
        {"another process replaces the file at that moment", std::nullopt, 2, "beside"},
        {"the folder may not be written", files::Replace_Calls::Made::Not_Created, 0, "per-user"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir.file("appdata"));
        dir.write("program/Spirelle.ini", before);
        Failing_Calls calls;
        calls.made_instead = c.made;
        calls.renames_failing = c.renames_failing;
        calls.failing_folder = dir.file("program");
        const auto written = Save_Sequence(where, dialog_writes(""), calls);
        if (!c.written) {
            EXPECT_EQ(written, std::nullopt) << c.name;
        } else {
            EXPECT_EQ(written, *c.written == "beside" ? where.beside_program : where.per_user)
                << c.name;
        }
        if (written != where.beside_program) {
            EXPECT_EQ(Temp_Dir::read(where.beside_program), before) << c.name;
        }
        EXPECT_EQ(std::filesystem::exists(where.per_user), written == where.per_user) << c.name;
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e :
             std::filesystem::directory_iterator(dir.file("program")))
            ++entries;
        EXPECT_EQ(entries, 1u) << c.name << ": no temporary file is left";
    }
}

// Two saves at once: the second one reads the file only after the first has
// replaced it, so neither save's keys are lost or mixed with the other's.
TEST_F(SaveSequence, ASecondSaveWaitsForTheFirst) {
    dir.write("program/Spirelle.ini", "[Section]\r\n");
    std::atomic<bool> holding{false};
    std::thread first([&] {
        const auto lock = files::lock_updates(where.beside_program, std::chrono::seconds(5));
        ASSERT_TRUE(lock);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(files::write_atomic(where.beside_program, "[Section]\r\nfirst=1\r\n"));
    });
    while (!holding)
        std::this_thread::yield();
    ASSERT_EQ(Save_Sequence(where, dialog_writes("")), where.beside_program);
    first.join();
    EXPECT_EQ(Ini_Read("Section", "first", where.beside_program), "1");
    EXPECT_EQ(Load_Settings(where).Tube_Count, 250);

    // A hold that outlasts the wait: the save is refused, not made unlocked.
    const auto held = files::lock_updates(where.beside_program, std::chrono::seconds(1));
    std::optional<std::optional<files::Update_Lock>> second;
    std::thread other([&] {
        second.emplace(files::lock_updates(where.beside_program, std::chrono::milliseconds(100)));
    });
    other.join();
    EXPECT_FALSE(*second);
}

// Another process's save that holds the folder past the wait: the save says
// so and touches no file; once that save is done, the next press saves.
TEST_F(SaveSequence, ABusySaveTriesNoFileAndTheNextOneSaves) {
    const std::string before = "[Section]\r\nx=1\r\n";
    dir.write("program/Spirelle.ini", before);
    std::optional<files::Update_Lock> held =
        files::lock_updates(where.beside_program, std::chrono::seconds(1));
    ASSERT_TRUE(held);
    Save_Result busy;
    std::thread other([&] {
        busy = Save_Settings_File(where, dialog_writes(""), std::chrono::milliseconds(50));
    });
    other.join();
    EXPECT_EQ(busy.status, Save_Status::Busy);
    EXPECT_TRUE(busy.tried.empty());
    EXPECT_FALSE(busy.moved);
    EXPECT_EQ(Temp_Dir::read(where.beside_program), before);
    EXPECT_FALSE(std::filesystem::exists(where.per_user));

    held.reset();
    const Save_Result saved = Save_Settings_File(where, dialog_writes(""));
    EXPECT_EQ(saved.status, Save_Status::Saved);
    EXPECT_EQ(saved.written, where.beside_program);
    EXPECT_EQ(Load_Settings(where).Tube_Count, 250);
}

// Each reason the file beside the program cannot take the save sends it to
// the per-user file and is told with it, that first time only: the next
// save finds the per-user file and goes there without a word. The file
// beside the program stays as it was.
TEST_F(SaveSequence, EveryWayToThePerUserFileIsToldOnce) {
    const struct {
        const char* name;
        Beside_Unusable why;
    } cases[] = {
        {"its folder cannot be written", Beside_Unusable::Folder_Not_Writable},
        {"a folder in its place", Beside_Unusable::Folder_In_Place},
        {"a file larger than 64 MB", Beside_Unusable::Too_Large},
        {"a read-only file", Beside_Unusable::Read_Only},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir.file("appdata"));
        std::filesystem::remove_all(where.beside_program);
        Failing_Calls calls;
        switch (c.why) {
        case Beside_Unusable::Folder_Not_Writable:
            calls.made_instead = files::Replace_Calls::Made::Not_Created;
            calls.failing_folder = dir.file("program");
            break;
        case Beside_Unusable::Folder_In_Place:
            std::filesystem::create_directory(where.beside_program);
            break;
        case Beside_Unusable::Too_Large:
            dir.write("program/Spirelle.ini", "[Section]\r\n");
            std::filesystem::resize_file(where.beside_program, files::Max_Read_Size + 1);
            break;
        case Beside_Unusable::Read_Only:
            dir.write("program/Spirelle.ini", "[Section]\r\n");
            calls.read_only = where.beside_program;
            break;
        case Beside_Unusable::Unreadable:
            break;
        }
        const Save_Result first = Save_Settings_File(where, dialog_writes(""), calls);
        EXPECT_EQ(first.status, Save_Status::Saved) << c.name;
        EXPECT_EQ(first.written, where.per_user) << c.name;
        EXPECT_EQ(first.moved, c.why) << c.name;
        EXPECT_EQ(first.tried, (std::vector<std::string>{where.beside_program, where.per_user}))
            << c.name;
        EXPECT_EQ(Load_Settings(where).Tube_Count, 250) << c.name << ": read from the copy";

        const Save_Result second = Save_Settings_File(where, dialog_writes(""), calls);
        EXPECT_EQ(second.written, where.per_user) << c.name;
        EXPECT_FALSE(second.moved) << c.name;
        EXPECT_EQ(second.tried, std::vector<std::string>{where.per_user}) << c.name;
    }
    EXPECT_EQ(Temp_Dir::read(where.beside_program), "[Section]\r\n"); // the read-only one
}

// A failure names the files that were tried: a full disk beside the program
// never reaches the per-user file, and an existing per-user file is the only
// one a save tries.
TEST_F(SaveSequence, AFailedSaveListsOnlyTheFilesItTried) {
    dir.write("program/Spirelle.ini", "[Section]\r\n");
    Failing_Calls full;
    full.made_instead = files::Replace_Calls::Made::Not_Written;
    full.failing_folder = dir.file("program");
    const Save_Result beside = Save_Settings_File(where, dialog_writes(""), full);
    EXPECT_EQ(beside.status, Save_Status::Failed);
    EXPECT_EQ(beside.tried, std::vector<std::string>{where.beside_program});

    std::filesystem::create_directories(dir.file("appdata/Spirelle"));
    dir.write("appdata/Spirelle/Spirelle.ini", "[Section]\r\n");
    full.failing_folder = dir.file("appdata");
    const Save_Result per_user = Save_Settings_File(where, dialog_writes(""), full);
    EXPECT_EQ(per_user.status, Save_Status::Failed);
    EXPECT_EQ(per_user.tried, std::vector<std::string>{where.per_user});
}

} // namespace
} // namespace spirelle
