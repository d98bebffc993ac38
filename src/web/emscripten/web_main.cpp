// The ring field in a web page: the page's script (src/web/page/page.js)
// calls these functions at its animation frames and copies the tiles each
// frame changed into its canvas. One page, one thread, one field: the state
// lives in one object, page().
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialog/dialog_state.h"
#include "dialog/dialog_texts.h"
#include "platform/web/page_files.h"
#include "seams/files.h"
#include "saver/exit_rule.h"
#include "saver/pixel_layout.h"
#include "saver/raster.h"
#include "saver/saver_run.h"
#include "settings/convert.h"
#include "settings/ini.h"
#include "settings/settings.h"
#include "settings/settings_table.h"
#include "web/page_settings.h"

namespace spirelle::web {

namespace {

// The settings file of the page: opened into it, saved from it.
const std::string Page_Ini = std::string(Page_Folder) + "Spirelle.ini";

class Page_Clock final : public Clock {
  public:
    std::int64_t now_ns() override { return static_cast<std::int64_t>(emscripten_get_now() * 1e6); }
};

// The page's picture: memory of the canvas's size in its byte order, and the
// tiles a frame wrote, handed to the script as rectangles.
class Canvas_Target final : public Frame_Target {
  public:
    Canvas_Target(std::uint32_t* pixels, std::int32_t width, std::int32_t height)
        : pixels_(pixels),
          raster_(Pixel_View{pixels, width, height, width * 4, Layout_Rgba_Bytes}) {
        raster_.track_tiles(4, 4);
    }

    Surface& surface() override { return raster_; }
    void present() override {
        const auto boxes = raster_.take_changed_tiles();
        rects_.clear();
        for (const Pixel_Box& b : boxes) {
            rects_.insert(rects_.end(), {b.left, b.top, b.right - b.left, b.bottom - b.top});
        }
    }
    void fill(Colour colour) {
        raster_.fill(colour);
        raster_.take_changed_tiles();
        rects_ = {0, 0, raster_.width(), raster_.height()};
    }
    std::uint32_t* pixels() const { return pixels_.get(); }
    std::vector<std::int32_t>& rects() { return rects_; }

  private:
    struct Free {
        void operator()(std::uint32_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint32_t, Free> pixels_;
    Raster raster_;
    std::vector<std::int32_t> rects_; // x, y, width, height of each rectangle
};

struct Page {
    Settings settings = table_defaults();
    std::optional<std::uint32_t> seed;
    std::int64_t frames = -1;
    std::int32_t width = 0, height = 0;
    Page_Clock clock;
    std::unique_ptr<Canvas_Target> target;
    std::unique_ptr<Saver_Run> run;
    std::vector<Notice> notices;
    Exit_Rule exit_rule; // in full screen

    std::string text; // the last text handed to the script
};

Page& page() {
    static Page p;
    return p;
}

// A new field over the picture, as at a program's start, paced to the
// settings' frame rate.
void start_field(Page& p) {
    p.run.reset();
    if (!p.target) return;
    p.target->fill(p.settings.background());
    p.run = std::make_unique<Saver_Run>(
        p.settings, p.clock,
        Run_Options{.period = Frame_Period::per_second(p.settings.Frame_Rate),
                    .frame_limit = p.frames,
                    .random = Random(seed_state(p.seed))});
    p.run->add_field(*p.target, static_cast<std::int16_t>(p.width),
                     static_cast<std::int16_t>(p.height));
}

const char* hand_over(std::string text) {
    page().text = std::move(text);
    return page().text.c_str();
}

// A JSON string of UTF-8 text (a music path may hold any character).
void json_string(std::string& out, std::string_view s) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            out += "\\u00";
            out += Hex[b >> 4];
            out += Hex[b & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// The dialog's texts that the panel shows, by the names its script uses.
constexpr std::pair<std::string_view, dialog::Text> Panel_Texts[] = {
    {"colour_range", dialog::Text::Heading_Colour_Range},
    {"from", dialog::Text::From_Button},
    {"to", dialog::Text::To_Button},
    {"background", dialog::Text::Heading_Background},
    {"colour", dialog::Text::Background_Button},
    {"ring_size", dialog::Text::Heading_Ring_Size},
    {"tubes", dialog::Text::Heading_Tubes},
    {"twirl", dialog::Text::Heading_Twirl},
    {"auto_twirl", dialog::Text::Auto_Twirl},
};

} // namespace

} // namespace spirelle::web

using namespace spirelle;
using namespace spirelle::web;

extern "C" {

// The address's query over the settings kept from the last visit (a query
// of every setting, web_kept_query's).
EMSCRIPTEN_KEEPALIVE void web_settings(const char* query, const char* kept) {
    Page& p = page();
    std::vector<Notice> ignored; // told when they were first given
    const Settings start = read_query(kept, table_defaults(), ignored).settings;
    const Page_Look look = read_query(query, start, p.notices);
    p.settings = look.settings;
    p.seed = look.seed;
    p.frames = look.frames;
}

// Every setting as a query, for the page's storage.
EMSCRIPTEN_KEEPALIVE const char* web_kept_query() {
    const Page& p = page();
    std::string out;
    for (const Setting_Row& row : Setting_Table) {
        if (!out.empty()) out += '&';
        out += std::string(setting_query(row.id)) + '=';
        if (row.conversion != Conversion::Text) {
            out += general_text(row.get(p.settings));
            continue;
        }
        static constexpr char Hex[] = "0123456789ABCDEF";
        for (const char c : p.settings.BGM_File) {
            const auto b = static_cast<unsigned char>(c);
            const bool plain =
                (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
            if (plain) {
                out += c;
            } else {
                out += '%';
                out += Hex[b >> 4];
                out += Hex[b & 15];
            }
        }
    }
    return hand_over(std::move(out));
}

// A picture of width x height pixels and a new field on it; the pixels'
// address, or 0 when their memory cannot be had.
EMSCRIPTEN_KEEPALIVE std::uint32_t* web_start(int width, int height) {
    Page& p = page();
    p.run.reset();
    p.target.reset();
    if (width < 1 || height < 1 || width > Max_Field_Side || height > Max_Field_Side)
        return nullptr;
    void* memory =
        std::malloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    if (!memory) return nullptr;
    p.width = width;
    p.height = height;
    p.target = std::make_unique<Canvas_Target>(static_cast<std::uint32_t*>(memory), width, height);
    start_field(p);
    return p.target->pixels();
}

// An animation frame of the browser at now_ms (its timestamp, on the clock
// of performance.now()): the run draws the frame that is due, if any. The
// number of rectangles the frame changed (web_rects), or -1 when none was
// due; 0 once nothing will be (the frame limit).
EMSCRIPTEN_KEEPALIVE int web_frame(double now_ms) {
    Page& p = page();
    if (!p.run) return 0;
    // A frame due a little after this callback is drawn in it: the next one
    // comes a whole display frame later.
    constexpr std::int64_t Slack_Ns = 2'000'000;
    const Run_Step step = p.run->advance(static_cast<std::int64_t>(now_ms * 1e6) + Slack_Ns);
    if (!step.drew) return step.idle ? 0 : -1;
    return static_cast<int>(p.target->rects().size() / 4);
}

// A hidden page draws nothing; afterwards it goes on from the same frame.
EMSCRIPTEN_KEEPALIVE void web_pause(int paused) {
    if (page().run) page().run->set_paused(paused != 0);
}

// The rectangles of the last frame (or of a new field: the whole picture),
// four numbers each.
EMSCRIPTEN_KEEPALIVE const std::int32_t* web_rects() {
    // None when the picture could not be had (web_start failed).
    return page().target ? page().target->rects().data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int web_rect_count() {
    return page().target ? static_cast<int>(page().target->rects().size() / 4) : 0;
}

EMSCRIPTEN_KEEPALIVE int web_drawing() { return page().run && page().run->drawing() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE double web_frames_drawn() {
    return page().run ? double(page().run->stats().frames) : 0;
}

// The table of settings and the dialog's texts in the language, as JSON:
// the panel's controls are made from it.
EMSCRIPTEN_KEEPALIVE const char* web_table(int japanese) {
    const Page& p = page();
    std::string out = "{\"rows\":[";
    for (const Setting_Row& row : Setting_Table) {
        if (row.id != Setting::From) out += ',';
        out += "{\"id\":" + std::to_string(static_cast<int>(row.id)) + ",\"name\":";
        json_string(out, setting_query(row.id));
        out += ",\"key\":";
        json_string(out, row.key);
        out += ",\"field\":";
        json_string(out, row.field);
        out += ",\"text\":";
        out += row.conversion == Conversion::Text ? "true" : "false";
        out += ",\"default\":" + general_text(row.default_value);
        if (row.range)
            out += ",\"min\":" + std::to_string(row.range->min) +
                   ",\"max\":" + std::to_string(row.range->max);
        out += ",\"value\":";
        if (row.conversion == Conversion::Text)
            json_string(out, p.settings.BGM_File);
        else
            out += general_text(row.get(p.settings));
        out += ",\"shown\":";
        json_string(out, setting_value_text(p.settings, row.id));
        out += '}';
    }
    out += "],\"texts\":{";
    const auto language = japanese ? dialog::Language::Japanese : dialog::Language::English;
    for (const auto& [name, key] : Panel_Texts) {
        if (name != Panel_Texts[0].first) out += ',';
        json_string(out, name);
        out += ':';
        json_string(out, dialog::text(language, key));
    }
    out += "}}";
    return hand_over(std::move(out));
}

// One setting from the panel, by the table's rules; the field starts afresh.
EMSCRIPTEN_KEEPALIVE void web_set(int id, const char* text) {
    Page& p = page();
    if (id < 0 || static_cast<std::size_t>(id) >= Setting_Count) return;
    const Setting_Row& row = Setting_Table[id];
    apply_setting_text(p.settings, row, text, setting_query(row.id), p.notices);
    start_field(p);
}

// The notices since the last call, one "name\tvalue\tkind\ttaken" a line
// (kind: 0 the default taken, 1 the nearest end, 2 ignored).
EMSCRIPTEN_KEEPALIVE const char* web_notices() {
    Page& p = page();
    std::string out;
    for (const Notice& n : p.notices)
        out += n.name + '\t' + n.value + '\t' + std::to_string(static_cast<int>(n.kind)) + '\t' +
               n.taken + '\n';
    p.notices.clear();
    return hand_over(std::move(out));
}

// A settings file the user opened (Windows' or Linux's, code page 932 or
// UTF-8), read by the program's own reader; the field starts afresh.
EMSCRIPTEN_KEEPALIVE void web_open(const char* bytes, int size) {
    Page& p = page();
    put_page_file(Page_Ini, std::string(bytes, static_cast<std::size_t>(size)));
    p.settings = settings_of_texts(Ini_Read_Keys(keys::Section, Setting_Keys, Page_Ini), p.notices);
    start_field(p);
}

// The settings file as the settings dialog saves it: its writes of the
// settings, over the file last opened or saved (a new file without one).
// The bytes (web_saved_size of them), or 0 when they cannot be written.
EMSCRIPTEN_KEEPALIVE const char* web_save() {
    Page& p = page();
    dialog::Dialog_State state = dialog::load_dialog(p.settings);
    if (!Save_Sequence(Ini_Location{Page_Ini, {}}, dialog::Save_Settings(state))) return nullptr;
    const auto bytes = files::read_all(Page_Ini);
    if (!bytes) return nullptr;
    p.text = *bytes;
    return p.text.data();
}
EMSCRIPTEN_KEEPALIVE int web_saved_size() { return static_cast<int>(page().text.size()); }

// An input in full screen (kind 0 a move to x, y; 1 a button; 2 a key): 1
// when it ends full screen, by the saver's rule. web_input_reset starts the
// rule afresh, as full screen begins.
EMSCRIPTEN_KEEPALIVE int web_input(int kind, float x, float y) {
    const auto k = kind == 0   ? Saver_Input::Kind::Move
                   : kind == 1 ? Saver_Input::Kind::Button
                               : Saver_Input::Kind::Key;
    return asks_to_end(page().exit_rule, Saver_Input{k, x, y, false}) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void web_input_reset() { page().exit_rule = Exit_Rule{}; }

} // extern "C"
