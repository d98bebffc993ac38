#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "dialog/dialog_texts.h"

// The settings dialog's layout in twips (1/1440 inch), as its window places
// it. Every control lies inside a container; a control's place is relative to
// the inner (client) corner of that container.
namespace spirelle::dialog {

struct Twips_Rect {
    int left, top, width, height;
};

enum class Container { Form, Pic_C, Pic_E, Pic_D };

struct Place {
    Container in;
    Twips_Rect rect;
};

namespace layout {
// The three bordered picture boxes; Pic_C fills the dialog's client area.
inline constexpr Place Pic_C{Container::Form, {0, 0, 6915, 7035}};
inline constexpr Place Pic_E{Container::Pic_C, {180, 180, 6495, 3315}};
inline constexpr Place Pic_D{Container::Pic_C, {180, 3660, 6495, 2115}};

// Foot of the dialog, inside Pic_C.
inline constexpr Place lbl_3{Container::Pic_C,
                             {180, 6000, 2535, 195}}; // credit and version, autosized
inline constexpr Place lbl_URL{Container::Pic_C, {180, 6540, 3210, 195}}; // autosized
inline constexpr Place Img_Button_1{Container::Pic_C, {3720, 6000, 1425, 330}};
inline constexpr Place lbl_Button_1{Container::Pic_C, {3720, 6060, 1395, 255}};
inline constexpr Place Img_Button_2{Container::Pic_C, {5220, 6000, 1425, 330}};
inline constexpr Place lbl_Button_2{Container::Pic_C, {5280, 6060, 1395, 255}};

// Animation and colour section, inside Pic_E. Heading plates come with
// their labels, in the order of the section from top to bottom.
inline constexpr Place Img_Button_C[3] = {{Container::Pic_E, {1800, 180, 975, 330}},
                                          {Container::Pic_E, {3480, 180, 975, 330}},
                                          {Container::Pic_E, {1800, 2700, 975, 330}}};
inline constexpr Place lbl_Button_C[3] = {{Container::Pic_E, {1800, 240, 975, 255}},
                                          {Container::Pic_E, {3480, 240, 975, 255}},
                                          {Container::Pic_E, {1800, 2760, 975, 255}}};
inline constexpr Place lbl_Color[3] = {{Container::Pic_E, {2820, 180, 435, 315}},
                                       {Container::Pic_E, {4500, 180, 435, 315}},
                                       {Container::Pic_E, {2820, 2700, 435, 315}}};
inline constexpr Place Pic_Gra{Container::Pic_E, {1800, 660, 4455, 315}};
// The wavelength, ring-count and twirl bars and their value labels.
inline constexpr Place Bar[3] = {{Container::Pic_E, {1800, 1140, 1875, 255}},
                                 {Container::Pic_E, {1800, 1680, 1875, 255}},
                                 {Container::Pic_E, {1800, 2220, 1875, 255}}};
inline constexpr Place Bar_Label[3] = {{Container::Pic_E, {3780, 1140, 615, 255}},
                                       {Container::Pic_E, {3780, 1680, 615, 255}},
                                       {Container::Pic_E, {3780, 2220, 615, 255}}};
inline constexpr Place Img_Auto{Container::Pic_E, {4620, 2280, 195, 195}};
inline constexpr Place lbl_Auto{Container::Pic_E, {4860, 2280, 810, 195}};

// Music section, inside Pic_D; option index 0 none, 1 audio CD, 2 file.
inline constexpr Place Img_BGM[3] = {{Container::Pic_D, {240, 960, 195, 195}},
                                     {Container::Pic_D, {240, 660, 195, 195}},
                                     {Container::Pic_D, {240, 1260, 195, 195}}};
inline constexpr Place lbl_BGM[3] = {{Container::Pic_D, {480, 960, 345, 195}},
                                     {Container::Pic_D, {480, 660, 645, 195}},
                                     {Container::Pic_D, {480, 1260, 900, 195}}};
inline constexpr Place BGM_Repeat{Container::Pic_D, {1200, 600, 615, 315}};
inline constexpr Place lbl_14{Container::Pic_D, {1860, 660, 990, 195}};
inline constexpr Place Img_Button_3{Container::Pic_D, {480, 1560, 975, 330}};
inline constexpr Place lbl_Button_3{Container::Pic_D, {480, 1620, 975, 255}};
inline constexpr Place lbl_Fname{Container::Pic_D, {1560, 1560, 4695, 375}};

// Monitor section, at the right of Pic_D, under a heading of its own (Headings);
// option index 0 every monitor, 1 across them all, 2 the primary alone.
inline constexpr Place Img_Monitor[3] = {{Container::Pic_D, {3540, 660, 195, 195}},
                                         {Container::Pic_D, {3540, 960, 195, 195}},
                                         {Container::Pic_D, {3540, 1260, 195, 195}}};
inline constexpr Place lbl_Monitor[3] = {{Container::Pic_D, {3780, 660, 2475, 195}},
                                         {Container::Pic_D, {3780, 960, 2475, 195}},
                                         {Container::Pic_D, {3780, 1260, 2475, 195}}};
} // namespace layout

// A heading: its plate and its centred label.
struct Heading {
    Place plate;
    Place label;
    Text text;
};

inline constexpr std::array<Heading, 7> Headings = {{
    {{Container::Pic_E, {180, 180, 1425, 330}},
     {Container::Pic_E, {180, 240, 1395, 255}},
     Text::Heading_Colour_Range},
    {{Container::Pic_E, {180, 1080, 1425, 330}},
     {Container::Pic_E, {180, 1140, 1410, 255}},
     Text::Heading_Ring_Size},
    {{Container::Pic_E, {180, 1620, 1425, 330}},
     {Container::Pic_E, {180, 1680, 1395, 255}},
     Text::Heading_Tubes},
    {{Container::Pic_E, {180, 2160, 1425, 330}},
     {Container::Pic_E, {180, 2220, 1395, 255}},
     Text::Heading_Twirl},
    {{Container::Pic_E, {180, 2700, 1425, 330}},
     {Container::Pic_E, {180, 2760, 1395, 255}},
     Text::Heading_Background},
    {{Container::Pic_D, {180, 180, 1425, 330}},
     {Container::Pic_D, {180, 240, 1395, 255}},
     Text::Heading_Music},
    {{Container::Pic_D, {3480, 180, 1425, 330}},
     {Container::Pic_D, {3480, 240, 1395, 255}},
     Text::Heading_Monitors},
}};

// The captions of the buttons and the plain labels, with the keys of their
// texts; option index 0 none, 1 audio CD, 2 file.
inline constexpr Text Color_Button_Text[3] = {Text::From_Button, Text::To_Button,
                                              Text::Background_Button};
inline constexpr Text BGM_Text[3] = {Text::Music_None, Text::Music_CD, Text::Music_File};
inline constexpr Text Monitor_Text[3] = {Text::Monitors_Each, Text::Monitors_Across,
                                         Text::Monitors_Primary};

// Every caption of the dialog with the control it has to fit in (a heading's
// label, a button's label, a plain label).
struct Caption {
    Text text;
    Place control;
};
inline constexpr std::array<Caption, 21> Captions = {{
    {Text::Heading_Colour_Range, Headings[0].label},
    {Text::Heading_Ring_Size, Headings[1].label},
    {Text::Heading_Tubes, Headings[2].label},
    {Text::Heading_Twirl, Headings[3].label},
    {Text::Heading_Background, Headings[4].label},
    {Text::Heading_Music, Headings[5].label},
    {Text::From_Button, layout::lbl_Button_C[0]},
    {Text::To_Button, layout::lbl_Button_C[1]},
    {Text::Background_Button, layout::lbl_Button_C[2]},
    {Text::Auto_Twirl, layout::lbl_Auto},
    {Text::Music_None, layout::lbl_BGM[0]},
    {Text::Music_CD, layout::lbl_BGM[1]},
    {Text::Music_File, layout::lbl_BGM[2]},
    {Text::Repeat_Track, layout::lbl_14},
    {Text::File_Button, layout::lbl_Button_3},
    {Text::Ok_Button, layout::lbl_Button_1},
    {Text::Cancel_Button, layout::lbl_Button_2},
    {Text::Heading_Monitors, Headings[6].label},
    {Text::Monitors_Each, layout::lbl_Monitor[0]},
    {Text::Monitors_Across, layout::lbl_Monitor[1]},
    {Text::Monitors_Primary, layout::lbl_Monitor[2]},
}};

// The address of the project's home page (the build setting SPIRELLE_HOME_URL):
// the link label's caption and what its click opens. Empty when the project has
// none; the link then opens the help file beside the program (link_target).
inline constexpr std::string_view Home_Page = SPIRELLE_HOME_URL;

// The help files that ship beside the program, in the order the link looks for
// them: the page the installer puts there, then the ZIP's text.
inline constexpr std::array<std::string_view, 2> Help_Files{"Spirelle.html", "INSTALL.txt"};

// The texture tile's size in pixels at 96 dots per inch.
inline constexpr int Texture_Width = 470;
inline constexpr int Texture_Height = 20;

struct Pixel_Point {
    int x, y;
};

// The corners at which the texture tile is copied to cover a surface of the
// given outer size: columns at 0, w, 2w ... up to and including the first x
// beyond the width, and in each column rows at 0, h, 2h ... up to and
// including the first y beyond the height (what lies outside is clipped).
std::vector<Pixel_Point> tile_positions(int tile_w, int tile_h, int target_w, int target_h);

// The controls that show the hand pointer.
enum class Pointer_Spot {
    BGM_Option,     // Img_BGM and lbl_BGM, every index
    Monitor_Option, // Img_Monitor and lbl_Monitor, every index
    Ok_Label,
    Cancel_Label,
    File_Label,
    From_Label,       // lbl_Button_C(0)
    To_Label,         // lbl_Button_C(1)
    Background_Label, // lbl_Button_C(2): no hand
    Bar,              // the three scroll bars
    Auto,             // Img_Auto and lbl_Auto
    Link,             // lbl_URL
    Repeat_Box,       // BGM_Repeat: no hand
};
bool shows_hand(Pointer_Spot spot);

} // namespace spirelle::dialog
