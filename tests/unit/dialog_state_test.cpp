/*
 * The tests drive the dialog's state without a window. Tests of the controls load a Dialog_State
 * from a settings text or build one in code, call the on_ functions in the order a user would
 * press, and compare the fields or the writes of Save_Settings. The state is a plain value changed
 * by reference, so each step starts from what the step before it left. The last tests cover
 * functions that need no Dialog_State: the stored form of a path, the colour walk of the link and
 * the texture tiles.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialog/dialog_layout.h"
#include "dialog/dialog_state.h"
#include "seams/codepage.h"
#include "settings/convert.h"
#include "settings/settings.h"
#include "settings_temp_dir.h"

namespace spirelle::dialog {
namespace {

// The dialog as it loads from a settings file with this body (UTF-8, stored
// in code page 932 like the real file).
Dialog_State load_from(const std::string& body) {
    // The settings are read while the folder's object is still in scope and the state goes back by
    // value, so a caller needs no file of its own.
    Temp_Dir dir;
    // The section header is put in front, so a body holds bare key lines. value() throws if the
    // text cannot be converted, which fails the test at once instead of loading something else.
    const std::string bytes = codepage::utf8_to_cp932("[Section]\r\n" + body).value();
    return load_dialog(Load_Settings({dir.write("Spirelle.ini", bytes), {}}));
}

// Loading keeps what the file says and lets the controls cope with it. A kind of 5 stays 5, so no
// option is marked and neither the repeat list nor the file button is enabled. A refused bar value
// differs from a missing one: 5000 tubes leaves the bar at 200, while no value at all gives 300. A
// repeat of 0 shows as empty text, and an auto value counts as on only when it is 1, not 5.
TEST(DialogLoad, FillsTheControlsFromTheSettingsFile) {
    struct Case {
        const char* name;
        std::string body;
        std::int16_t bars[3];
        const char* labels[3];
        bool auto_on;
        std::int16_t kind;
        const char* repeat_text;
    } cases[] = {
        {"no file values", "", {255, 300, 0}, {"255", "300", "0"}, true, 0, ""},
        // A value the bar refuses leaves it at its design value; the label
        // still shows the settings value.
        {"bars out of range",
         "色の波長=100\r\nﾁｭｰﾌﾞの数=5000\r\n渦巻き度=-12\r\n",
         {255, 200, 0},
         {"100", "5000", "-12"},
         true,
         0,
         ""},
        {"bars at their ends",
         "色の波長=500\r\nﾁｭｰﾌﾞの数=200\r\n渦巻き度=-10\r\n",
         {500, 200, -10},
         {"500", "200", "-10"},
         true,
         0,
         ""},
        {"kind outside 0 to 2",
         "BGM区分=5\r\nBGMﾘﾋﾟｰﾄ=12\r\n",
         {255, 300, 0},
         {"255", "300", "0"},
         true,
         5,
         "12"},
        {"auto twirl of 5, CD",
         "渦巻きｵｰﾄ=5\r\nBGM区分=1\r\nBGMﾘﾋﾟｰﾄ=0\r\n",
         {255, 300, 0},
         {"255", "300", "0"},
         false,
         1,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Dialog_State s = load_from(c.body);
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(s.bar_value[b], c.bars[b]) << "bar " << b;
            EXPECT_EQ(s.bar_label[b], c.labels[b]) << "bar " << b;
        }
        EXPECT_EQ(s.auto_marker_on(), c.auto_on);
        EXPECT_EQ(s.BGM_Kind, c.kind);
        // With a kind of 5 no index matches, so this asks for three unmarked options.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.option_marker_on(i), i == c.kind) << "option " << i;
        EXPECT_EQ(s.repeat_enabled(), c.kind == 1);
        EXPECT_EQ(s.file_button_enabled(), c.kind == 2);
        EXPECT_EQ(s.repeat_text, c.repeat_text);
    }
}

// A colour holds red in its lowest byte, then green, then blue. 1193046 is 0x123456, so red is
// 0x56, green 0x34 and blue 0x12.
TEST(DialogLoad, SwatchesAndTheirComponents) {
    const Dialog_State s = load_from("色の範囲(F)=1193046\r\n色の範囲(T)=-1\r\n背景色=255\r\n");
    EXPECT_EQ(s.swatch[0], 0x123456);
    EXPECT_EQ(s.swatch[1], -1);
    EXPECT_EQ(s.swatch[2], 255);
    EXPECT_EQ(s.Range_R[0], 0x56);
    EXPECT_EQ(s.Range_G[0], 0x34);
    EXPECT_EQ(s.Range_B[0], 0x12);
    // A damaged negative colour: red and green 0 to 255, blue negative.
    EXPECT_EQ(s.Range_R[1], 255);
    // Blue is what remains above the two lower bytes with its sign kept, so -1 gives -1 here and
    // not 255.
    EXPECT_EQ(s.Range_G[1], 255);
    EXPECT_EQ(s.Range_B[1], -1);
}

// The index of an entry is the repeat number it stands for, and entry 0 is the empty text that a
// stored 0 also loads as.
TEST(DialogRepeat, ListHas31EntriesFromEmptyTo30) {
    const auto list = repeat_list();
    ASSERT_EQ(list.size(), 31u);
    EXPECT_EQ(list[0], "");
    EXPECT_EQ(list[1], "1");
    EXPECT_EQ(list[30], "30");
}

// A change through the bar is limited to the range and the label follows the limited value: 9999
// gives 500 in both. Loading behaves otherwise, since there the bar refuses the value and the
// label shows it unchanged.
TEST(DialogBars, ChangeSetsValueAndLabelWithinTheRange) {
    Dialog_State s = load_from("");
    on_bar_change(s, Twirl, -3);
    EXPECT_EQ(s.bar_value[Twirl], -3);
    EXPECT_EQ(s.bar_label[Twirl], "-3");
    on_bar_change(s, Wave, 9999);
    EXPECT_EQ(s.bar_value[Wave], 500);
    EXPECT_EQ(s.bar_label[Wave], "500");
}

// The enabled state follows from BGM_Kind alone, so it has to be right after any sequence of
// presses, also when the loaded kind is 7 and no option is marked at first.
TEST(DialogOptions, EnablingRulesHoldAfterEachPress) {
    Dialog_State s = load_from("BGM区分=7\r\n");
    s.BGM_File = "C:\\a.mp3";
    s.repeat_text = "4";
    // This order enters option 2 from both 1 and 0 and leaves each of the three options at least
    // once, so a rule that depended on the previous option would show.
    for (int index : {1, 2, 0, 2, 1}) {
        on_option_press(s, index);
        SCOPED_TRACE(index);
        EXPECT_EQ(s.BGM_Kind, index);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.option_marker_on(i), i == index);
        EXPECT_EQ(s.repeat_enabled(), index == 1);
        EXPECT_EQ(s.file_button_enabled(), index == 2);
        // The file and the repeat text stay as they are, whatever the option.
        EXPECT_EQ(s.BGM_File, "C:\\a.mp3");
        EXPECT_EQ(s.repeat_text, "4");
    }
}

// Anything but 1 counts as off, so a press turns 5 into 1, not into 0. From then on the value
// alternates between 1 and 0.
TEST(DialogToggle, TwoPressesReturnAndOddValuesBecomeOn) {
    Dialog_State s = load_from("渦巻きｵｰﾄ=0\r\n");
    on_auto_press(s);
    EXPECT_EQ(s.Twirl_Auto, 1);
    on_auto_press(s);
    EXPECT_EQ(s.Twirl_Auto, 0);

    Dialog_State odd = load_from("渦巻きｵｰﾄ=5\r\n");
    EXPECT_FALSE(odd.auto_marker_on());
    on_auto_press(odd);
    EXPECT_EQ(odd.Twirl_Auto, 1);
    EXPECT_TRUE(odd.auto_marker_on());
}

// A click takes two calls: on_button_down stores the button in pressed if it is enabled, and
// on_button_up returns the stored button and clears it. With no music file option chosen the File
// button is refused, so the release that follows finds nothing to act on.
TEST(DialogButtons, DisabledFileButtonTakesNoPressAndAReleaseActsOnce) {
    Dialog_State s = load_from("");
    EXPECT_FALSE(on_button_down(s, Button::File));
    EXPECT_FALSE(s.pressed);
    EXPECT_EQ(on_button_up(s), std::nullopt);

    EXPECT_TRUE(on_button_down(s, Button::Ok));
    EXPECT_EQ(s.pressed, Button::Ok);
    EXPECT_EQ(on_button_up(s), Button::Ok);
    EXPECT_FALSE(s.pressed);
    // The release before this one emptied pressed, so a second release without a new press must
    // not run Ok again.
    EXPECT_EQ(on_button_up(s), std::nullopt);

    // Option 2 is the one that enables the File button, so the press refused at the start is
    // accepted now.
    on_option_press(s, 2);
    EXPECT_TRUE(on_button_down(s, Button::File));
    EXPECT_EQ(on_button_up(s), Button::File);
}

// Both ends are set through on_color_chosen, as a choice by the user would set them, so the
// gradient is brought up to date the same way. No settings file is involved.
Dialog_State with_range(std::int32_t from, std::int32_t to) {
    Dialog_State s;
    on_color_chosen(s, 0, from);
    on_color_chosen(s, 1, to);
    return s;
}

// The last column is the width itself, so a width of 293 has 294 columns, 0 to 293, and the loop
// includes both ends. The assertion stops at the first wrong column instead of reporting all of
// them.
TEST(DialogGradient, FromEqualToGivesOneColourEverywhere) {
    const Dialog_State s = with_range(0x3366CC, 0x3366CC);
    const float w = 293;
    EXPECT_EQ(gradient_last(w), 293);
    for (int x = 0; x <= gradient_last(w); ++x)
        ASSERT_EQ(gradient_column(s, w, x), 0x3366CC) << x;
}

TEST(DialogGradient, BlackToWhiteRoundsTiesToEven) {
    const Dialog_State s = with_range(0, 0xFFFFFF);
    const auto grey = [](int v) { return v * 0x010101; };
    // 255 / 2 * 1 = 127.5 and 255 / 510 * 253 = 126.5.
    EXPECT_EQ(gradient_column(s, 2, 1), grey(128));
    // Rounding halves up would give 127 here but the same 128 in the case above, so this line is
    // the one that tells the two roundings apart.
    EXPECT_EQ(gradient_column(s, 510, 253), grey(126));
    // Both ends exact; the last column is the To colour.
    EXPECT_EQ(gradient_column(s, 293, 0), 0);
    EXPECT_EQ(gradient_column(s, 293, 293), 0xFFFFFF);
    // From black to white the three components have equal ends, so they must round alike in every
    // column. Repeating the low byte three times has to give the whole colour back.
    for (int x = 0; x <= 293; ++x) {
        const int c = gradient_column(s, 293, x);
        ASSERT_EQ(c, grey(c & 0xFF)) << x;
    }
}

// The gradient uses swatches 0 and 1 only. A new background changes its own swatch, a new To
// colour moves the right end while the left stays white, and a cancelled chooser, passed as
// nullopt, changes neither swatch nor gradient.
TEST(DialogGradient, ChooserRedrawsFromOldFromAndNewToButNotForTheBackground) {
    Dialog_State s = load_from(""); // white to black
    EXPECT_EQ(gradient_column(s, 293, 0), 0xFFFFFF);
    EXPECT_EQ(gradient_column(s, 293, 293), 0);

    on_color_chosen(s, 2, 0x00FF00);
    EXPECT_EQ(s.swatch[2], 0x00FF00);
    EXPECT_EQ(gradient_column(s, 293, 293), 0);

    on_color_chosen(s, 1, 0x0000FF);
    EXPECT_EQ(gradient_column(s, 293, 0), 0xFFFFFF);
    EXPECT_EQ(gradient_column(s, 293, 293), 0x0000FF);

    on_color_chosen(s, 0, std::nullopt); // cancelled
    EXPECT_EQ(s.swatch[0], 0xFFFFFF);
    EXPECT_EQ(gradient_column(s, 293, 0), 0xFFFFFF);
}

// Numbers are written in decimal with a blank in the place of the sign, so 160 becomes " 160" and
// -10 stays "-10". 0x123456 is written as 1193046. The auto value is never pressed here, so its 1
// comes from the defaults.
TEST(DialogSave, TheTenWritesInOrderThenTheMonitorLayout) {
    Dialog_State s = load_from("");
    on_color_chosen(s, 0, 16777215);
    on_color_chosen(s, 1, 0x123456);
    on_color_chosen(s, 2, 0);
    on_bar_change(s, Wave, 160);
    on_bar_change(s, Tubes, 500);
    on_bar_change(s, Twirl, -10);
    on_option_press(s, 2);
    on_layout_press(s, 1);
    s.BGM_File = "C:\\音楽\\曲.mp3";
    s.repeat_text = "";

    const Ini_Writes expected = {
        {"色の範囲(F)", " 16777215"},
        {"色の範囲(T)", " 1193046"},
        {"色の波長", " 160"},
        {"ﾁｭｰﾌﾞの数", " 500"},
        {"渦巻き度", "-10"},
        {"渦巻きｵｰﾄ", " 1"},
        {"背景色", " 0"},
        {"BGM区分", " 2"},
        {"BGMﾘﾋﾟｰﾄ", " 0"},
        {"BGMﾌｧｲﾙ", "C:\\音楽\\曲.mp3"},
        {"ﾓﾆﾀｰ", " 1"},
    };
    // Both sides are ordered lists, so a write in the wrong place fails as well as a wrong value.
    // Other tests rely on this order when they pick a write by its index.
    EXPECT_EQ(Save_Settings(s), expected);
}

// The text is read as a number and rounded with ties to even, so "2.5" gives 2 and "3.5" gives 4.
// Text that is no number gives 0, and so does 99999, which is not cut down to some largest track.
// Blanks around a number are ignored.
TEST(DialogSave, RepeatTextBecomesTheTrackAndTheFileIsAlwaysWritten) {
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {{"7", " 7"},     {"abc", " 0"}, {"2.5", " 2"}, {"3.5", " 4"},
                 {"99999", " 0"}, {"-3", "-3"},  {"", " 0"},    {" 12 ", " 12"}};
    for (const auto& c : cases) {
        Dialog_State s = load_from("");
        s.BGM_File = "C:\\x.wav";
        s.repeat_text = c.text;
        const Ini_Writes w = Save_Settings(s);
        // Ten dialog values and the monitor layout make eleven. The size is asserted because the
        // next lines index the list: 8 is the repeat, 9 the music file. The file is written
        // although the kind here is 0.
        ASSERT_EQ(w.size(), 11u) << c.text;
        EXPECT_EQ(w[8].second, c.written) << c.text;
        EXPECT_EQ(w[9], (std::pair<std::string, std::string>{"BGMﾌｧｲﾙ", "C:\\x.wav"})) << c.text;
    }
}

TEST(DialogSave, WhatIsSavedLoadsBackAsShown) {
    Temp_Dir dir;
    const Ini_Location where{dir.file("Spirelle.ini"), {}};
    // The file has to exist, because loading a music choice whose file is missing turns the kind
    // into 0 and the round trip would not match.
    const std::string music = dir.write("曲.mp3", "x");
    // Nothing has been written to this path yet, so the dialog starts from the defaults. The
    // values left alone below, such as the wavelength of 255, must come back as those defaults.
    Dialog_State s = load_dialog(Load_Settings(where));
    on_color_chosen(s, 1, 0x80FF40);
    on_bar_change(s, Tubes, 420);
    on_bar_change(s, Twirl, 7);
    // Auto is on by default, so one press saves it as 0.
    on_auto_press(s);
    on_option_press(s, 2);
    on_layout_press(s, 2);
    s.BGM_File = music;
    s.repeat_text = "3";
    // The result is the path that was written. It is asserted because the checks below read that
    // file back.
    ASSERT_EQ(Save_Sequence(where, Save_Settings(s)), where.beside_program);

    const Settings back = Load_Settings(where);
    EXPECT_EQ(back.Ring_Color[0], 0xFFFFFF);
    EXPECT_EQ(back.Ring_Color[1], 0x80FF40);
    EXPECT_EQ(back.Ring_Color[2], 0);
    EXPECT_EQ(back.Wave_Len, 255);
    EXPECT_EQ(back.Tube_Count, 420);
    EXPECT_EQ(back.Twirl_Degree, 7.0);
    EXPECT_EQ(back.Twirl_Auto, 0);
    EXPECT_EQ(back.BGM_Kind, 2);
    EXPECT_EQ(back.BGM_Track, 3);
    EXPECT_EQ(back.BGM_File, music);
    EXPECT_EQ(back.Monitor_Layout, 2);
}

// A music file on a stick that is not plugged in: the saver plays nothing,
// the dialog shows why, and OK keeps the choice for the file's return unless
// the user changes the music.
TEST(DialogMusic, AMissingFileIsShownAndKeptUntilTheMusicIsChanged) {
    Temp_Dir dir;
    const std::string gone = dir.file("stick/曲.mp3");
    const Ini_Location where{
        dir.write("Spirelle.ini",
                  *codepage::utf8_to_cp932("[Section]\r\nBGM区分=2\r\nBGMﾌｧｲﾙ=" + gone + "\r\n")),
        {}};
    // Load_Settings gives the lost path through this second argument, while the settings
    // themselves hold kind 0 and no file. load_dialog needs both to show the path and to keep the
    // choice.
    std::string missing;
    const Settings read = Load_Settings(where, &missing);
    EXPECT_EQ(read.BGM_Kind, 0);
    EXPECT_EQ(read.BGM_File, "");
    EXPECT_EQ(missing, gone);

    for (const Language language : {Language::Japanese, Language::English}) {
        Dialog_State s = load_dialog(read, missing);
        s.language = language;
        EXPECT_EQ(s.BGM_Kind, 0);
        EXPECT_FALSE(s.file_button_enabled());
        EXPECT_EQ(s.file_label(), std::string(text(language, Text::Music_Missing)) + gone);
        on_bar_change(s, Tubes, 333); // another change
        const Ini_Writes w = Save_Settings(s);
        // The state shows kind 0, yet the stored 2 and its path are written, because a change to
        // another control does not give up the kept choice.
        EXPECT_EQ(w[7].second, " 2");
        EXPECT_EQ(w[9].second, gone);
    }

    // Any music option given by the user: the path returns to the label, and the
    // option chosen is written.
    for (int option : {0, 1, 2}) {
        // Each option needs a fresh state, since the first press ends the keeping. Option 0 counts
        // as a choice too, although the kind already is 0 before the press.
        Dialog_State s = load_dialog(read, missing);
        on_option_press(s, option);
        EXPECT_EQ(s.file_label(), gone) << option;
        const Ini_Writes w = Save_Settings(s);
        EXPECT_EQ(w[7].second, number_text(option)) << option;
        EXPECT_EQ(w[9].second, gone) << option;
    }

    // The same file with the file back: nothing is kept, the choice is as read.
    std::filesystem::create_directory(dir.file("stick"));
    dir.write("stick/曲.mp3", "ID3");
    // The string still holds the path from the first read. Emptying it makes sure that whatever
    // load_dialog receives comes from this read.
    missing.clear();
    const Dialog_State back = load_dialog(Load_Settings(where, &missing), missing);
    EXPECT_EQ(back.BGM_Kind, 2);
    EXPECT_EQ(back.file_label(), gone);
    EXPECT_TRUE(back.kept_music_file.empty());
}

// A stored layout outside 0 to 2 marks the first option, unlike a stored music kind outside that
// range, which marks none.
TEST(DialogLoad, MonitorOptionsShowTheStoredLayout) {
    struct Case {
        const char* body;
        int marked;
    } cases[] = {{"", 0},           {"ﾓﾆﾀｰ=0\r\n", 0}, {"ﾓﾆﾀｰ=1\r\n", 1},
                 {"ﾓﾆﾀｰ=2\r\n", 2}, {"ﾓﾆﾀｰ=3\r\n", 0}, {"ﾓﾆﾀｰ=-1\r\n", 0}};
    for (const auto& c : cases) {
        Dialog_State s = load_from(c.body);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.layout_marker_on(i), i == c.marked) << c.body << " option " << i;
    }
    // A press marks its option alone; an index outside the three changes nothing.
    Dialog_State s = load_from("");
    on_layout_press(s, 2);
    on_layout_press(s, 3);
    on_layout_press(s, -1);
    EXPECT_EQ(s.Monitor_Layout, 2);
    // The monitor layout is the last of the writes, so back() picks it.
    EXPECT_EQ(Save_Settings(s).back(), (std::pair<std::string, std::string>{"ﾓﾆﾀｰ", " 2"}));
}

// storable_path returns the path itself when the settings file can keep it, tries the short form
// from the second argument when it is too long, and gives nullopt when neither will do.
TEST(DialogFilePath, KeepsWhatTheSettingsFileCanHold) {
    const auto no_short = [] { return std::optional<std::string>{}; };
    EXPECT_EQ(storable_path("C:\\音楽\\ﾃｽﾄ.mp3", no_short), "C:\\音楽\\ﾃｽﾄ.mp3");
    // Letters outside code page 932 are kept whole (the file becomes UTF-8),
    // and so is 〜 (U+301C), which code page 932 would store as ～ (U+FF5E).
    const auto short_form = [] { return std::optional<std::string>("C:\\MUSIQU~1\\T~1.MP3"); };
    EXPECT_EQ(storable_path("C:\\Musique\\été.mp3", short_form), "C:\\Musique\\été.mp3");
    EXPECT_EQ(storable_path("C:\\\u301c.mp3", no_short), "C:\\\u301c.mp3");
    // Beyond 255 bytes of UTF-8: the short form, when there is one that fits.
    const std::string long_utf8 = "C:\\" + std::string(250, 'a') + "été.mp3";
    // The name takes 3 + 250 + 9 bytes, since each é takes two in UTF-8. That is 262, above the
    // limit of 255.
    EXPECT_EQ(storable_path(long_utf8, short_form), "C:\\MUSIQU~1\\T~1.MP3");
    EXPECT_EQ(storable_path(long_utf8, no_short), std::nullopt);
    // The short form has to meet the same limit, so one that is as long as the path is refused
    // too.
    EXPECT_EQ(storable_path(long_utf8, [&] { return std::optional<std::string>(long_utf8); }),
              std::nullopt);
    // Blanks at its ends would be lost on reading.
    EXPECT_EQ(storable_path("C:\\a.mp3 ", no_short), std::nullopt);
    // Longer than the 255 bytes that a settings value keeps.
    const std::string longest = "C:\\" + std::string(252, 'a');
    // 3 + 252 is exactly 255 bytes and still fits, and the added letter makes it 256.
    EXPECT_EQ(storable_path(longest, no_short), longest);
    EXPECT_EQ(storable_path(longest + "b", no_short), std::nullopt);
}

// Gives the draws in order, then keeps giving the last one.
struct Draws {
    // At least one value is needed, as the index is taken from the size less one.
    std::vector<float> values;
    std::size_t next = 0;
    // next goes on counting after the last value has been reached, so the tests can read it as the
    // number of draws made.
    float operator()() { return values[std::min(next++, values.size() - 1)]; }
};

TEST(DialogLink, LevelsWalkTogetherFromBoundToBound) {
    Link_Walk w;
    Draws d{{0.7f, 0.1f, 0.4f}}; // directions 2, 0, 1
    // The lambda refers to d, so the count in d.next stays right even if the generator is copied
    // on its way.
    const auto draw = [&] { return d(); };
    link_tick(w, draw);
    EXPECT_EQ(w.color(), rgb(10, 0, 0));
    // Red gains 10 a tick and so reaches its bound of 250 on tick 25. Blue, held at 0 all along,
    // must not count as reaching a bound.
    for (int t = 2; t <= 25; ++t) {
        link_tick(w, draw);
        ASSERT_EQ(d.next, 3u) << "no new directions before the bound, tick " << t;
    }
    EXPECT_EQ(w.red, 250);
    EXPECT_EQ(w.green, 0);
    EXPECT_EQ(w.blue, 0);

    d.values = {0.5f, 0.9f, 0.9f}; // directions 1, 2, 2, used by the same tick
    d.next = 0;
    // Red stands at its bound, so this tick draws first and then moves: red down to 240, green and
    // blue up to 10.
    link_tick(w, draw);
    EXPECT_EQ(d.next, 3u);
    EXPECT_EQ(w.color(), rgb(240, 10, 10));
}

// Three draws of 0.4 send all levels down from 0, which changes nothing. The tick does not draw
// again by itself; the next one does, which makes six draws in all.
TEST(DialogLink, DrawThatMovesNothingDrawsAgainNextTick) {
    Link_Walk w;
    Draws d{{0.4f, 0.4f, 0.4f, 0.9f, 0.0f, 0.4f}}; // 1, 1, 1 then 2, 0, 1
    const auto draw = [&] { return d(); };
    link_tick(w, draw);
    EXPECT_EQ(d.next, 3u);
    EXPECT_EQ(w.color(), 0);
    link_tick(w, draw);
    EXPECT_EQ(d.next, 6u);
    EXPECT_EQ(w.color(), rgb(10, 0, 0));
}

TEST(DialogLink, ColoursStayOnTheGridWithTheProgramsGenerator) {
    Link_Walk w;
    Random random;
    for (int t = 0; t < 5000; ++t) {
        // The range and the grid of tens have to hold for any draws, so the check does not depend
        // on the sequence the generator gives.
        link_tick(w, random);
        for (int level : {w.red, w.green, w.blue}) {
            ASSERT_GE(level, 0);
            ASSERT_LE(level, 250);
            ASSERT_EQ(level % 10, 0);
        }
    }
}

// The first two numbers are the size of a tile, the last two the area to cover. Tiles come column
// by column: indices 0 to 24 at x 0, then 25 to 49 at x 470. Row 24 starts at 480, below the
// area's 469, so the edge is covered with one row to spare.
TEST(DialogTexture, TilesCoverPicCWithTwoColumnsOf25Rows) {
    const auto tiles = tile_positions(470, 20, 461, 469);
    ASSERT_EQ(tiles.size(), 50u);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].x, i < 25 ? 0 : 470);
        EXPECT_EQ(tiles[i].y, int(i % 25) * 20);
    }
    EXPECT_TRUE(tile_positions(0, 0, 461, 469).empty()); // no texture loaded
}

} // namespace
} // namespace spirelle::dialog
