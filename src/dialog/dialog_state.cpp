/*
 * Carries the dialog's behaviour as functions over a Dialog_State: load_dialog fills it from a
 * settings record, the event functions change it, and Save_Settings turns it back into writes.
 * Each colour is saved from its swatch, while the gradient reads the Range components, so for From
 * and To both must change together. While kept_music_file is not empty, it takes precedence over
 * BGM_File in the label and in the save. The link label's walk keeps its own levels and directions
 * between ticks.
 */
#include "dialog/dialog_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/colour.h"
#include "dialog/dialog_layout.h"
#include "settings/ini.h"
#include "settings/convert.h"

namespace spirelle::dialog {

namespace {

// Link_Top must stay a multiple of Link_Step: the levels are compared with their ends for
// equality, so a step that jumped over 250 would neither stop there nor lead to new directions.
constexpr int Link_Step = 10;
constexpr int Link_Top = 250;

bool in_bar_range(Bar_Index bar, double v) {
    return v >= Bar_Ranges[bar].min && v <= Bar_Ranges[bar].max;
}

bool at_bound(int level) { return level == 0 || level == Link_Top; }

} // namespace

std::vector<Pixel_Point> tile_positions(int tile_w, int tile_h, int target_w, int target_h) {
    std::vector<Pixel_Point> out;
    // This also guards the loop: a tile height of 0 would leave y at 0 and add corners without
    // end.
    if (tile_w <= 0 || tile_h <= 0) return out; // no texture: nothing to copy
    int x = 0, y = 0;
    for (;;) {
        // The corner is stored before the tests, which is why the first one beyond each edge is
        // included. A 470 x 20 tile on a 500 x 30 surface gives x 0, 470, 940 and y 0, 20, 40:
        // nine corners.
        out.push_back({x, y});
        if (y > target_h) {
            if (x > target_w) break;
            x += tile_w;
            y = 0;
        } else {
            y += tile_h;
        }
    }
    return out;
}

bool shows_hand(Pointer_Spot spot) {
    return spot != Pointer_Spot::Background_Label && spot != Pointer_Spot::Repeat_Box;
}

std::int32_t Link_Walk::color() const { return rgb(red, green, blue); }

std::int32_t rgb(int r, int g, int b) {
    // Without the clamp a component above 255 would carry into the next one. A stored 0x01000000
    // splits into a blue of 256, which is drawn as 255.
    const auto c = [](int v) { return std::clamp(v, 0, 255); };
    return c(r) + 256 * c(g) + 65536 * c(b);
}

std::string track_text(std::int16_t track) {
    return track == 0 ? std::string{} : std::to_string(track);
}

std::vector<std::string> repeat_list() {
    std::vector<std::string> list;
    for (std::int16_t n = 0; n <= 30; ++n)
        list.push_back(track_text(n));
    return list;
}

Dialog_State load_dialog(const Settings& settings, const std::string& missing_music) {
    Dialog_State s;

    // A value that the bar refuses leaves it at its design value; the label
    // still shows the settings value.
    const double values[3] = {double(settings.Wave_Len), double(settings.Tube_Count),
                              settings.Twirl_Degree};
    for (Bar_Index bar : {Wave, Tubes, Twirl}) {
        // The range is tested on the converted value, the one the bar will hold, and not on the
        // settings value itself.
        const auto v = round16(values[bar]);
        if (v && in_bar_range(bar, *v)) s.bar_value[bar] = *v;
    }
    s.bar_label[Wave] = std::to_string(settings.Wave_Len);
    s.bar_label[Tubes] = std::to_string(settings.Tube_Count);
    s.bar_label[Twirl] = general_text(settings.Twirl_Degree);

    s.Twirl_Auto = settings.Twirl_Auto;
    s.BGM_Kind = settings.BGM_Kind;
    s.BGM_Track = settings.BGM_Track;
    s.BGM_File = settings.BGM_File;
    s.kept_music_file = missing_music;
    s.repeat_text = track_text(settings.BGM_Track);
    // The load has held it to 0..2 already; a record filled otherwise shows the default.
    s.Monitor_Layout =
        settings.Monitor_Layout >= 0 && settings.Monitor_Layout <= 2 ? settings.Monitor_Layout : 0;

    // Only From and To have components, because the gradient runs between these two; the
    // background needs its swatch alone.
    for (int i = 0; i < 2; ++i) {
        s.swatch[i] = settings.Ring_Color[i];
        split_color(s, i, s.swatch[i]);
    }
    s.swatch[2] = settings.Ring_Color[2];
    return s;
}

void on_bar_change(Dialog_State& s, Bar_Index bar, int value) {
    const auto& r = Bar_Ranges[bar];
    // Clamped as an int before narrowing: 70000 cast first would wrap to 4464 and could pass for a
    // real position.
    s.bar_value[bar] = static_cast<std::int16_t>(std::clamp<int>(value, r.min, r.max));
    s.bar_label[bar] = std::to_string(s.bar_value[bar]);
}

void on_auto_press(Dialog_State& s) { s.Twirl_Auto = s.Twirl_Auto == 1 ? 0 : 1; }

void on_option_press(Dialog_State& s, int index) {
    if (index < 0 || index > 2) return;
    s.BGM_Kind = static_cast<std::int16_t>(index);
    // Moving the path out also empties the kept one, so file_label drops its missing-file line and
    // the save follows BGM_Kind again.
    if (!s.kept_music_file.empty()) s.BGM_File = std::exchange(s.kept_music_file, {});
}

std::string Dialog_State::file_label() const {
    if (kept_music_file.empty()) return BGM_File;
    return std::string(text(language, Text::Music_Missing)) + kept_music_file;
}

void on_layout_press(Dialog_State& s, int index) {
    if (index < 0 || index > 2) return;
    s.Monitor_Layout = static_cast<std::int16_t>(index);
}

bool on_button_down(Dialog_State& s, Button b) {
    if (b == Button::File && !s.file_button_enabled()) return false;
    // The first button pressed stays the pressed one until release. A second press meanwhile is
    // still reported as taken, but does not replace it.
    if (!s.pressed) s.pressed = b;
    return true;
}

std::optional<Button> on_button_up(Dialog_State& s) {
    // Clearing the press as it is read means that a second release without a new press gives
    // nullopt.
    return std::exchange(s.pressed, std::nullopt);
}

// The index is not checked and must be 0 or 1, the size of the Range arrays. For 0x00336699 the
// parts are red 153, green 102 and blue 51.
void split_color(Dialog_State& s, int index, std::int32_t color) {
    const Colour_Parts parts = split_colour(color);
    s.Range_R[index] = parts.red;
    s.Range_G[index] = parts.green;
    s.Range_B[index] = parts.blue;
}

void on_color_chosen(Dialog_State& s, int index, std::optional<std::int32_t> color) {
    if (!color || index < 0 || index > 2) return;
    s.swatch[index] = *color;
    // The background, index 2, has no components, and splitting it would write past the arrays.
    if (index < 2) split_color(s, index, *color);
}

int gradient_last(float inner_width) { return round16(inner_width).value_or(0); }

std::int32_t gradient_column(const Dialog_State& s, float inner_width, int x) {
    const double w = inner_width;
    const auto part = [&](const std::int32_t(&range)[2]) -> int {
        // In exactly this order: difference, divided by W, times x, plus From.
        const double v = (double(range[1]) - double(range[0])) / w * x + double(range[0]);
        return round16(v).value_or(0);
    };
    return rgb(part(s.Range_R), part(s.Range_G), part(s.Range_B));
}

bool path_fits_settings(const std::string& path) { return Ini_Can_Hold_Value(path); }

std::optional<std::string>
storable_path(const std::string& chosen,
              const std::function<std::optional<std::string>()>& short_form) {
    if (path_fits_settings(chosen)) return chosen;
    // An empty short form counts as none, so it cannot replace the chosen path with nothing.
    if (auto s = short_form(); s && !s->empty() && path_fits_settings(*s)) return s;
    return std::nullopt;
}

Ini_Writes Save_Settings(Dialog_State& s) {
    // A repeat text outside 16 bits counts as no number, so the track and the
    // file below are always written.
    s.BGM_Track = whole16(s.repeat_text).value_or(0);
    // The record as the dialog would leave it: the swatches and the bars
    // stand for the fields they edit.
    Settings out;
    for (int i = 0; i < 3; ++i)
        out.Ring_Color[i] = s.swatch[i];
    // The bar's position is saved, not the text beside it, which after loading may still show a
    // settings value that the bar could not take.
    for (Bar_Index bar : {Wave, Tubes, Twirl})
        setting_row(Bar_Setting[bar]).set(out, s.bar_value[bar]);
    out.Twirl_Auto = s.Twirl_Auto;
    // For a missing file the 2 goes only into the record being written; s.BGM_Kind, which the
    // option markers read, stays as it is.
    out.BGM_Kind = s.kept_music_file.empty() ? s.BGM_Kind : std::int16_t{2};
    out.BGM_Track = s.BGM_Track;
    out.BGM_File = s.kept_music_file.empty() ? s.BGM_File : s.kept_music_file;
    out.Monitor_Layout = s.Monitor_Layout;
    return settings_writes(out);
}

void link_tick(Link_Walk& w, const std::function<float()>& draw) {
    // New directions wait until all three levels stand at an end. Moving levels therefore set out
    // together and arrive together after 25 ticks (250 / 10), and none turns back halfway. When no
    // level can move, the next tick draws again.
    if (at_bound(w.blue) && at_bound(w.green) && at_bound(w.red)) {
        // floor(3u) in double: u < 1, so 0, 1 or 2.
        w.dir_red = static_cast<int>(std::floor(3.0 * double(draw())));
        w.dir_green = static_cast<int>(std::floor(3.0 * double(draw())));
        w.dir_blue = static_cast<int>(std::floor(3.0 * double(draw())));
    }
    int* levels[3] = {&w.red, &w.green, &w.blue};
    const int dirs[3] = {w.dir_red, w.dir_green, w.dir_blue};
    for (int i = 0; i < 3; ++i)
        if (dirs[i] == 1 && *levels[i] != 0) *levels[i] -= Link_Step;
    for (int i = 0; i < 3; ++i)
        if (dirs[i] == 2 && *levels[i] != Link_Top) *levels[i] += Link_Step;
}

} // namespace spirelle::dialog
