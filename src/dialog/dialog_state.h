#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/random.h"
#include "dialog/dialog_texts.h"
#include "settings/settings.h"
#include "settings/settings_table.h"

// What the settings dialog shows and edits, without its window: the window
// renders from a Dialog_State and forwards its events to the functions here.
namespace spirelle::dialog {

// The three scroll bars: Color_Wave, Tube_Num, Tube_Twirl.
enum Bar_Index { Wave = 0, Tubes = 1, Twirl = 2 };

struct Bar_Range {
    std::int16_t min, max, small_change, large_change;
    std::int16_t design_value; // where the bar stands when the settings value does not fit
};
// Each bar's ends are its setting's range.
constexpr Bar_Range bar_range(Setting id, std::int16_t large_change, std::int16_t design_value) {
    const Setting_Range r = setting_range(id);
    return {static_cast<std::int16_t>(r.min), static_cast<std::int16_t>(r.max), 1, large_change,
            design_value};
}
// The setting each bar edits.
inline constexpr Setting Bar_Setting[3] = {Setting::Wave_Len, Setting::Tube_Count,
                                           Setting::Twirl_Degree};
inline constexpr Bar_Range Bar_Ranges[3] = {
    bar_range(Bar_Setting[Wave], 10, 255),
    bar_range(Bar_Setting[Tubes], 10, 200),
    bar_range(Bar_Setting[Twirl], 1, 0),
};

// The image buttons: OK, Cancel and the file button at the foot and in the music
// section, and the three colour buttons (From, To, background).
enum class Button { Ok, Cancel, File, From, To, Background };

// The link label's colour walk: each level 0 to 250 in steps of 10, each
// direction 0 hold, 1 down, 2 up.
struct Link_Walk {
    int red = 0, green = 0, blue = 0;
    int dir_red = 0, dir_green = 0, dir_blue = 0;
    std::int32_t color() const; // 0x00BBGGRR
};

struct Dialog_State {
    // Swatches lbl_Color(0..2): From, To, background. The dialog's record of
    // the three colours until OK.
    std::int32_t swatch[3] = {0xC0C0C0, 0xC0C0C0, 0xC0C0C0};
    // Components of the From (0) and To (1) swatches; blue is everything above
    // the green byte.
    std::int32_t Range_R[2] = {0, 0}, Range_G[2] = {0, 0}, Range_B[2] = {0, 0};

    std::int16_t bar_value[3] = {255, 200, 0};
    std::string bar_label[3]; // the value shown beside each bar

    // Held in the record as the user edits.
    std::int16_t Twirl_Auto = 0;
    std::int16_t BGM_Kind = 0;
    std::int16_t BGM_Track = 0; // set from repeat_text on OK
    std::string BGM_File;       // also the caption of lbl_Fname
    // The music file that the settings file names (with the file option) but
    // that cannot be opened: the dialog shows the music as off and says so in
    // lbl_Fname, and OK writes the file option and this path back, until the
    // user presses a music option or chooses a file. Empty otherwise.
    std::string kept_music_file;
    // How the saver covers several monitors: 0 every monitor, 1 across them
    // all, 2 the primary alone (the three monitor options).
    std::int16_t Monitor_Layout = 0;

    std::string repeat_text; // the editable text of BGM_Repeat

    std::optional<Button> pressed; // the image button showing its pressed face
    Link_Walk link;

    Language language = Language::Japanese; // of every caption and message

    bool auto_marker_on() const { return Twirl_Auto == 1; }
    bool option_marker_on(int index) const { return BGM_Kind == index; }
    bool layout_marker_on(int index) const { return Monitor_Layout == index; }
    bool repeat_enabled() const { return BGM_Kind == 1; }
    bool file_button_enabled() const { return BGM_Kind == 2; }
    // What lbl_Fname shows: the path, or the missing file's line.
    std::string file_label() const;
};

// The dialog as its load leaves it, filled from the settings, keeping the
// music file that the settings file names but that is missing (Load_Settings).
Dialog_State load_dialog(const Settings& settings, const std::string& missing_music = {});

// The 31 entries of the repeat list: an empty entry, then 1 to 30.
std::vector<std::string> repeat_list();

// "##": the number's digits, the empty text for 0.
std::string track_text(std::int16_t track);

// Change and Scroll of a bar: its new value (held within the bar's range)
// and the value label.
void on_bar_change(Dialog_State& s, Bar_Index bar, int value);

// MouseDown of Img_Auto or lbl_Auto.
void on_auto_press(Dialog_State& s);

// MouseDown of Img_BGM(index) or lbl_BGM(index), index 0 to 2. A kept
// missing file becomes the path again, the user's to keep or change.
void on_option_press(Dialog_State& s, int index);

// MouseDown of a monitor option's marker or label, index 0 to 2.
void on_layout_press(Dialog_State& s, int index);

// MouseDown on an image button's label: shows the pressed face. A disabled
// button ("ﾌｧｲﾙ名..." outside the file option) takes no press: false.
bool on_button_down(Dialog_State& s, Button b);
// The mouse button released after a press, wherever the pointer is: shows the released face
// and gives the button to act on; nullopt when no press was taken.
std::optional<Button> on_button_up(Dialog_State& s);

// The colour chooser's answer for swatch index 0 to 2; nullopt (cancelled)
// changes nothing.
void on_color_chosen(Dialog_State& s, int index, std::optional<std::int32_t> color);

// Sets entry index (0 From, 1 To) of Range_R/G/B from a colour.
void split_color(Dialog_State& s, int index, std::int32_t color);

// The gradient preview Pic_Gra of inner width W pixels: columns 0 to
// gradient_last(W) inclusive, each one pixel wide over the whole height.
int gradient_last(float inner_width);
std::int32_t gradient_column(const Dialog_State& s, float inner_width, int x);

// Red + 256 green + 65536 blue, each component held within 0 to 255.
std::int32_t rgb(int r, int g, int b);

// The file chosen for the music: a path that the settings file holds so that
// it reads back as itself, within the 255 bytes it keeps for a value (in code
// page 932, or in UTF-8, which the save then turns the file into). Otherwise
// its short form when that one fits; otherwise nullopt (it cannot be stored).
bool path_fits_settings(const std::string& path);
std::optional<std::string>
storable_path(const std::string& chosen,
              const std::function<std::optional<std::string>()>& short_form);

// Save_Settings: sets BGM_Track from the repeat text (a text that is not a
// number in the 16-bit range gives 0) and gives the writes in order: the ten
// that every version wrote, then the monitor layout. A kept missing music
// file is written back as it was read, with the file option.
Ini_Writes Save_Settings(Dialog_State& s);

// One 50-ms tick of the link label's colour walk.
void link_tick(Link_Walk& w, const std::function<float()>& draw);
inline void link_tick(Link_Walk& w, Random& random) {
    link_tick(w, [&random] { return random.next(); });
}

} // namespace spirelle::dialog
