// Any sequence of the dialog's events, then OK: the save into a folder that
// can be written succeeds, and the dialog opened again on the saved file and
// OK'd writes the same ten values (save for a music kind of 2 without a file,
// which the load turns into no music; a file that does not exist is kept).
//
// Input: whether a settings file stands there first (and its nine numbers),
// then events until the bytes run out. The music files that the file chooser
// answers are made in the scratch folder under names that Windows allows.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "base/unicode.h"
#include "dialog/dialog_actions.h"
#include "dialog/dialog_state.h"
#include "fakes/fake_dialogs.h"
#include "fuzz_support.h"
#include "settings/convert.h"
#include "seams/codepage.h"
#include "settings/settings.h"
#include "settings/settings_table.h"

namespace {

using namespace spirelle;
using namespace spirelle::dialog;

// A name the file chooser could give: characters Windows allows in a file's
// name (none below U+0020, none of <>:"/\|?*), not ending in a blank or a
// point, which Windows drops; empty when nothing is left.
std::string windows_name(FuzzedDataProvider& in) {
    std::u32string name;
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 40);
    for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        char32_t c = in.ConsumeBool() ? in.ConsumeIntegralInRange<char32_t>(0x20, 0x7E)
                                      : in.ConsumeIntegralInRange<char32_t>(0x80, 0x10FFFF);
        if ((c >= 0xD800 && c <= 0xDFFF) ||
            std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos)
            c = U'_';
        name += c;
    }
    while (!name.empty() && (name.back() == U' ' || name.back() == U'.'))
        name.pop_back();
    std::u16string units;
    for (const char32_t c : name) {
        if (c < 0x10000) {
            units += static_cast<char16_t>(c);
        } else {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return unicode::to_utf8_lenient(units);
}

// A music file of that name in the scratch folder, made so that it exists;
// nullopt for no name (or one the folder will not take).
std::optional<std::string> music_file(FuzzedDataProvider& in) {
    const std::string name = windows_name(in);
    if (name.empty()) return std::nullopt;
    // The prefix keeps the name apart from the settings file's.
    const std::string path = fuzz::Scratch::get().file("bgm " + name);
    std::ofstream(path, std::ios::binary) << "RIFF";
    if (!std::filesystem::is_regular_file(path)) return std::nullopt;
    return path;
}

// The settings file that stands there before the dialog opens (code page
// 932): the ten numbers as any decimal text, the music file one of the
// scratch folder's.
void put_start_file(FuzzedDataProvider& in) {
    static constexpr std::string_view Numbers[] = {
        setting_key(Setting::From),       setting_key(Setting::To),
        setting_key(Setting::Background), setting_key(Setting::Wave_Len),
        setting_key(Setting::Tube_Count), setting_key(Setting::Twirl_Degree),
        setting_key(Setting::Twirl_Auto), setting_key(Setting::BGM_Kind),
        setting_key(Setting::BGM_Track),  setting_key(Setting::Monitor_Layout)};
    std::string text = "[Section]\r\n";
    const auto line = [&](std::string_view key, const std::string& value) {
        const auto k = codepage::utf8_to_cp932(key), v = codepage::utf8_to_cp932(value);
        if (k && v) text += *k + "=" + *v + "\r\n";
    };
    for (const auto key : Numbers)
        line(key, in.ConsumeBool() ? number_text(in.ConsumeIntegral<std::int64_t>())
                                   : general_text(in.ConsumeFloatingPoint<double>()));
    if (const auto file = music_file(in)) line(setting_key(Setting::BGM_File), *file);
    fuzz::Scratch::get().put("Spirelle.ini", text);
}

std::string shown(const Ini_Writes& writes) {
    std::string out;
    for (const auto& [key, value] : writes)
        out += " " + key + "=" + fuzz::shown(value);
    return out;
}

// Opens the dialog on the file and presses OK at once: the writes it makes.
Ini_Writes open_and_ok(const std::string& path) {
    std::string missing;
    Dialog_State again = load_dialog(Load_Settings({path, ""}, &missing), missing);
    return Save_Settings(again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const fuzz::Scratch& scratch = fuzz::Scratch::get();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path(), ec))
        std::filesystem::remove(entry.path(), ec);
    const std::string path = scratch.file("Spirelle.ini");
    if (in.ConsumeBool()) put_start_file(in);

    Dialog_State s = load_dialog(Load_Settings({path, ""}));
    fakes::Fake_Dialogs dialogs;
    Random random;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 10)) {
        case 0:
            on_bar_change(s, static_cast<Bar_Index>(in.ConsumeIntegralInRange(0, 2)),
                          in.ConsumeIntegral<int>());
            break;
        case 1:
            on_auto_press(s);
            break;
        case 2:
            on_option_press(s, in.ConsumeIntegralInRange(-1, 3));
            break;
        case 3:
            on_button_down(s, static_cast<Button>(in.ConsumeIntegralInRange(0, 5)));
            break;
        case 4:
            on_button_up(s);
            break;
        case 5:
            dialogs.color_answer =
                in.ConsumeBool() ? std::optional(in.ConsumeIntegral<std::int32_t>()) : std::nullopt;
            choose_color(s, in.ConsumeIntegralInRange(-1, 3), dialogs, 0);
            break;
        case 6:
            dialogs.file_answer = music_file(in);
            dialogs.short_answer = music_file(in);
            choose_bgm_file(s, dialogs, 0);
            break;
        case 7: // typed into the repeat box
            s.repeat_text = in.ConsumeRandomLengthString(12);
            break;
        case 8: { // picked from the repeat list
            const auto list = repeat_list();
            s.repeat_text = list[in.ConsumeIntegralInRange<std::size_t>(0, list.size() - 1)];
            break;
        }
        case 9:
            link_tick(s.link, random);
            break;
        case 10:
            on_layout_press(s, in.ConsumeIntegralInRange(-1, 3));
            break;
        }
    }

    Dialog_State before_ok = s;
    const Ini_Writes first = Save_Settings(before_ok);
    const auto written = press_ok(s, {path, ""}, dialogs, 0).written;
    fuzz::check(written == path, "OK saves into a folder that can be written",
                shown(first) + "\n  " + (dialogs.messages.empty() ? "" : dialogs.messages.back()));
    fuzz::check(Save_Settings(s) == first, "OK writes what the dialog shows", shown(first));
    const std::string layout = first.back().second;
    fuzz::check(first.size() == std::size(Save_Order) &&
                    first.back().first == setting_key(Setting::Monitor_Layout) &&
                    (layout == " 0" || layout == " 1" || layout == " 2"),
                "the monitor layout is written last, one of the three", shown(first));

    const Ini_Writes second = open_and_ok(path);
    Ini_Writes expected = first;
    const std::string& file = first[9].second;
    // The file option without a file reads as none; a missing file is kept.
    if (first[7].second == number_text(2) && file.empty()) expected[7].second = number_text(0);
    fuzz::check(second == expected, "opened again and OK'd, the dialog writes the same",
                "first" + shown(first) + "\n  then" + shown(second));

    return 0;
}
