/*
 * Runs the settings dialog's actions (choosing a file or colour, pressing OK, clicking the link)
 * on a plain Dialog_State, with fakes in place of the system's dialogs and shell. The fakes return
 * preset answers and record the calls and messages, which the tests then compare. Saves go to real
 * files in a temporary folder, so failures are provoked by what stands on the disk or by a held
 * lock. A state outlives a failed action and is used again by the next one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dialog/dialog_actions.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_shell.h"
#include "settings_temp_dir.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "seams/files.h"

namespace spirelle::dialog {
namespace {

// The fakes record the owner in decimal, so 0x1234 shows up as 4660 in the expected calls below.
constexpr Window_Handle Owner = 0x1234;

TEST(DialogChooseFile, CancelKeepsThePathAndAChosenOneIsTaken) {
    fakes::Fake_Dialogs dialogs;
    Dialog_State s;
    s.BGM_File = "C:\\old.mp3";
    // No answer has been set in the fake yet, which stands for a cancelled dialog.
    choose_bgm_file(s, dialogs, Owner);
    EXPECT_EQ(s.BGM_File, "C:\\old.mp3");

    dialogs.file_answer = "C:\\音楽\\新.wav";
    choose_bgm_file(s, dialogs, Owner);
    EXPECT_EQ(s.BGM_File, "C:\\音楽\\新.wav");
    EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"file:4660", "file:4660"}));
}

// The whole name, not its short form; only a name too long for the file
// takes its short form or is refused.
TEST(DialogChooseFile, PathOutsideCodePage932IsKeptWholeAndOneTooLongIsRefused) {
    fakes::Fake_Dialogs dialogs;
    Dialog_State s;
    s.BGM_File = "C:\\old.mp3";
    dialogs.file_answer = "C:\\Musique\\Café Müller.mp3";
    dialogs.short_answer = "C:\\Musique\\CAF_~IZZ.MP3";
    // A short form is on offer here, so the check that follows shows that it is passed over while
    // the whole name fits.
    choose_bgm_file(s, dialogs, Owner);
    EXPECT_EQ(s.BGM_File, "C:\\Musique\\Café Müller.mp3");
    EXPECT_TRUE(dialogs.messages.empty());

    // No short form (short names switched off on the volume): told, old path kept.
    const std::string too_long = "C:\\" + std::string(250, 'x') + "é.mp3";
    // The path is put back because the choice above replaced it. The new name takes 3 + 250 + 2 +
    // 4 = 259 bytes in UTF-8, the é counting as two.
    s.BGM_File = "C:\\old.mp3";
    dialogs.file_answer = too_long;
    dialogs.short_answer.reset();
    choose_bgm_file(s, dialogs, Owner);
    EXPECT_EQ(s.BGM_File, "C:\\old.mp3");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find(too_long), std::string::npos);
}

TEST(DialogChooseColor, ConfirmedColourReachesTheSwatchAndCancelChangesNothing) {
    fakes::Fake_Dialogs dialogs;
    Dialog_State s;
    // Gives the swatch a known black, against which the cancelled choice is compared.
    on_color_chosen(s, 1, 0x000000);
    choose_color(s, 1, dialogs, Owner);
    EXPECT_EQ(s.swatch[1], 0);
    dialogs.color_answer = 0x00FF8000;
    choose_color(s, 1, dialogs, Owner);
    EXPECT_EQ(s.swatch[1], 0x00FF8000);
    // Blue is the high byte of the colour and green the middle one: 0x00FF8000 splits into blue
    // 0xFF, green 0x80 and red 0x00.
    EXPECT_EQ(s.Range_B[1], 0xFF);
    EXPECT_EQ(s.Range_G[1], 0x80);
}

TEST(DialogOk, WritesTheFileAndSaysSoWhenNothingCanBeWritten) {
    Temp_Dir dir;
    fakes::Fake_Dialogs dialogs;
    Dialog_State s;
    // A repeat text beyond 16 bits must neither stop the save nor raise a message.
    s.repeat_text = "99999";
    s.BGM_File = "C:\\x.mp3";
    const Ini_Location good{dir.file("Spirelle.ini"), {}};
    EXPECT_EQ(press_ok(s, good, dialogs, Owner).written, good.beside_program);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_NE(Temp_Dir::read(good.beside_program).find("C:\\x.mp3"), std::string::npos);

    // A "folder" that is a plain file: nothing can be written there, not even by root.
    const Ini_Location nowhere{dir.write("plain", "x") + "/Spirelle.ini", ""};
    EXPECT_EQ(press_ok(s, nowhere, dialogs, Owner).status, Save_Status::Failed);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find(nowhere.beside_program), std::string::npos);
}

TEST(DialogMessages, SpeakTheDialogsLanguage) {
    Temp_Dir dir;
    // Both paths run through the plain file, so neither the first choice nor the fallback can be
    // written, and the message has to list the two in this order.
    const Ini_Location nowhere{dir.write("plain", "x") + "/Spirelle.ini",
                               dir.file("plain") + "/Spirelle/Spirelle.ini"};
    const std::string names = nowhere.beside_program + "\n" + nowhere.per_user;
    struct Case {
        Language language;
        std::string save_failed, unusable, caption;
    } cases[] = {
        {Language::Japanese, "設定を保存できませんでした。次のファイルに書き込めません:\n",
         "このファイルは使えません。設定ファイルに保存できない名前です:\n", "Spirelleの設定"},
        {Language::English, "The settings could not be saved. These files cannot be written:\n",
         "This file cannot be used: the settings file cannot hold its name:\n",
         "Spirelle Settings"},
    };
    for (const auto& c : cases) {
        fakes::Fake_Dialogs dialogs;
        Dialog_State s;
        s.language = c.language;
        EXPECT_EQ(press_ok(s, nowhere, dialogs, Owner).status, Save_Status::Failed);
        // Longer than a value holds, even as UTF-8, and no short form.
        dialogs.file_answer = "C:\\Musique\\" + std::string(300, 'a') + ".mp3";
        choose_bgm_file(s, dialogs, Owner);
        // Comparing the whole list also proves that each action gave exactly one message, the
        // failed save first, and that the failure did not keep the same state from being used for
        // the next action.
        EXPECT_EQ(dialogs.messages, (std::vector<std::string>{c.save_failed + names,
                                                              c.unusable + *dialogs.file_answer}));
        EXPECT_EQ(dialogs.message_captions, (std::vector<std::string>{c.caption, c.caption}));
    }
}

// Another save holds the settings past the wait: the message says so and
// names no file; the state is kept for the next press, which saves.
TEST(DialogOk, ABusySaveIsToldAsBusyAndTheNextPressSaves) {
    Temp_Dir dir;
    const Ini_Location where{dir.file("Spirelle.ini"), dir.file("appdata/Spirelle.ini")};
    for (const Language language : {Language::Japanese, Language::English}) {
        fakes::Fake_Dialogs dialogs;
        Dialog_State s;
        s.language = language;
        // A recognisable value, followed through the refused save, the kept state and finally the
        // file.
        on_bar_change(s, Tubes, 444);
        // This thread keeps the lock while the press runs on another one, so the save meets a lock
        // held by someone else and gives up after its 50 ms.
        std::optional<files::Update_Lock> held =
            files::lock_updates(where.beside_program, std::chrono::seconds(1));
        Save_Result busy;
        std::thread other(
            [&] { busy = press_ok(s, where, dialogs, Owner, std::chrono::milliseconds(50)); });
        // The thread writes to busy, the state and the fake by reference, so it must have ended
        // before any of them is read.
        other.join();
        EXPECT_EQ(busy.status, Save_Status::Busy);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], text(language, Text::Save_Busy));
        // Both candidate files lie in this folder, so looking for its path alone rules out a
        // mention of either.
        EXPECT_EQ(dialogs.messages[0].find(dir.file("")), std::string::npos);
        EXPECT_EQ(s.bar_value[Tubes], 444);

        // Without this release the second press would find the settings still held.
        held.reset();
        EXPECT_EQ(press_ok(s, where, dialogs, Owner).written, where.beside_program);
        EXPECT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(Load_Settings(where).Tube_Count, 444);
    }
}

// The first save into the per-user file tells both paths and why, in the
// dialog's language; the save after it says nothing.
TEST(DialogOk, TheMoveToThePerUserFileIsToldOnce) {
    Temp_Dir dir;
    const Ini_Location where{dir.file("Spirelle.ini"), dir.file("appdata/Spirelle/Spirelle.ini")};
    std::filesystem::create_directory(where.beside_program); // a folder in the file's place
    const struct {
        Language language;
        std::string message;
    } cases[] = {
        {Language::Japanese,
         "設定は利用者ごとのファイルに保存しました:\n" + where.per_user +
             "\n次のファイルが使えないためです。同じ名前のフォルダーがあります:\n" +
             where.beside_program + "\nこれからは利用者ごとのファイルが先に読まれます。"},
        {Language::English, "The settings were saved in your own copy:\n" + where.per_user +
                                "\nThis file cannot be used: a folder stands in its place:\n" +
                                where.beside_program + "\nFrom now on your copy is read first."},
    };
    for (const auto& c : cases) {
        // Removes the per-user file left by the previous language, so that each round begins with
        // a first save again. The folder blocking the other path stays for the whole test.
        std::filesystem::remove_all(dir.file("appdata"));
        fakes::Fake_Dialogs dialogs;
        Dialog_State s;
        s.language = c.language;
        EXPECT_EQ(press_ok(s, where, dialogs, Owner).written, where.per_user);
        EXPECT_EQ(press_ok(s, where, dialogs, Owner).written, where.per_user);
        // Two saves but a single expected message: the first creates the per-user file and
        // explains it, the second finds it there and stays silent.
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{c.message});
    }
}

// The home page when the build names one; else the help file that ships beside
// the program (the installer's page before the ZIP's text); else nothing to open.
TEST(DialogLink, OpensTheHomePageOrTheHelpFileBesideTheProgram) {
    struct Case {
        const char* name;
        std::string_view home_page;
        std::vector<std::string> files; // beside the program
        std::string caption;            // the file's name, or the address
        bool opens_file;
    };
    // With both help files present the page wins over the text. The last row shows that a matching
    // name is not enough: a folder called Spirelle.html must not be offered.
    const Case cases[] = {
        {"home page",
         "https://spirelle.test/",
         {"Spirelle.html", "INSTALL.txt"},
         "https://spirelle.test/",
         false},
        {"installed", "", {"Spirelle.html", "INSTALL.txt"}, "Spirelle.html", true},
        {"from the ZIP", "", {"INSTALL.txt"}, "INSTALL.txt", true},
        {"the program alone", "", {}, "", false},
        {"a folder in the page's place", "", {"Spirelle.html/"}, "", false},
    };
    for (const auto& c : cases) {
        Temp_Dir dir;
        for (const auto& f : c.files) {
            // A trailing slash in the table asks for a folder, and is cut off to get its name.
            if (f.ends_with('/'))
                std::filesystem::create_directory(dir.file(f.substr(0, f.size() - 1)));
            else
                dir.write(f, "help");
        }
        const Ini_Location where{dir.file("Spirelle.ini"), dir.file("per-user/Spirelle.ini")};
        const Link_Target link = link_target(c.home_page, where);
        EXPECT_EQ(link.caption, c.caption) << c.name;
        // A help file is captioned by its bare name but opened by its full path, whereas a home
        // page uses the same text for both. With nothing to open, both are empty.
        const std::string address = c.opens_file ? dir.file(c.caption) : c.caption;
        EXPECT_EQ(link.address, address) << c.name;

        fakes::Fake_Shell shell;
        click_link(shell, Owner, link);
        // An empty address must not reach the shell at all, so the expected list is then empty
        // rather than holding a bare "4660:".
        EXPECT_EQ(shell.opened, address.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{"4660:" + address})
            << c.name;
    }
}

} // namespace
} // namespace spirelle::dialog
