#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/convert.h"
#include "settings/settings.h"
#include "settings_temp_dir.h"

namespace spirelle {
namespace {

// What the dialog's OK writes, in its order.
Ini_Writes dialog_writes(const std::string& music) {
    return {{std::string(keys::From), number_text(255)},
            {std::string(keys::To), number_text(65280)},
            {std::string(keys::Wave_Len), number_text(400)},
            {std::string(keys::Tube_Count), number_text(250)},
            {std::string(keys::Twirl_Degree), number_text(-3)},
            {std::string(keys::Twirl_Auto), number_text(0)},
            {std::string(keys::Background), number_text(0)},
            {std::string(keys::BGM_Kind), number_text(2)},
            {std::string(keys::BGM_Track), number_text(7)},
            {std::string(keys::BGM_File), music}};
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
    EXPECT_EQ(Temp_Dir::read(where.beside_program).substr(0, expected_start.size()),
              expected_start);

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
}

TEST_F(SaveSequence, ExistingPerUserFileTakesTheSave) {
    std::filesystem::create_directories(dir.file("appdata/Spirelle"));
    dir.write("appdata/Spirelle/Spirelle.ini", "[Section]\r\n");
    const std::string beside_before = dir.write("program/Spirelle.ini", "[Section]\r\nx=1\r\n");
    ASSERT_EQ(Save_Sequence(where, {{std::string(keys::Tube_Count), " 222"}}), where.per_user);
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

TEST_F(SaveSequence, AValueThatCannotBeStoredFailsTheSave) {
    Ini_Writes writes = dialog_writes("");
    writes.back().second = "C:\\\xf0\x9f\x8e\xb5.mp3"; // a path code page 932 cannot hold
    EXPECT_EQ(Save_Sequence(where, writes), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(where.per_user)); // the keys stay in one file
}

} // namespace
} // namespace spirelle
