// The settings dialog "Spirelleの設定" ("Spirelle Settings" in English): a
// skinned window that renders a dialog::Dialog_State and forwards its events
// to it. Everything but the three scroll bars and the repeat combo box is
// painted by the window on one backing surface: the tiled picture boxes,
// heading plates, image buttons, option markers and the transparent labels
// over them.
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dialog/dialog_actions.h"
#include "dialog/dialog_layout.h"
#include "dialog/dialog_state.h"
#include "dialog/dialog_texts.h"
#include "platform/win32/dev_switches.h"
#include "platform/win32/dialogs_win32.h"
#include "platform/win32/handles.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/win_text.h"
#include "platform/win32/window_class.h"
#include "resource_ids.h"
#include "startup/win32/app.h"

namespace spirelle {

namespace {

using namespace dialog;
using win32::widen;

constexpr wchar_t Window_Class[] = L"Spirelle_P";
constexpr wchar_t Owner_Class[] = L"Spirelle_P_Owner";
constexpr UINT_PTR Link_Timer = 1;
// Point sizes in tenths: the picture boxes' labels, and the link label.
constexpr int Box_Font_Size = 90;
constexpr int Url_Font_Size = 98;
constexpr std::string_view Version_Text = "Spirelle Version " SPIRELLE_VERSION;
constexpr UINT Link_Interval_Ms = 50;
constexpr int Border = 2; // the sunken single border of picture boxes and labels
// Child control ids; 1 and 2 are what IsDialogMessage sends for Enter and
// Escape, which the dialog ignores.
constexpr int Id_Bar_First = 100;
constexpr int Id_Repeat = 110;

// Twips to pixels at the dialog's dots per inch (15 twips per pixel at 96).
struct Scale {
    int dpi = 96;
    int px(int twips) const { return MulDiv(twips, dpi, 1440); }
};

// The window's pictures; a missing bitmap stays null and draws nothing.
struct Art {
    win32::Bitmap texture, plate, button_off, button_on, option_on, option_off;
    win32::Bitmap tile; // the texture at the dialog's scale
};

win32::Bitmap load_bitmap(HINSTANCE instance, int id) {
    return win32::Bitmap(static_cast<HBITMAP>(
        LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

SIZE bitmap_size(HBITMAP bmp) {
    BITMAP info{};
    if (!bmp || !GetObjectW(bmp, sizeof(info), &info)) return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

// The picture stretched over the rectangle (1:1 at 96 dots per inch).
void draw_bitmap(HDC dc, const RECT& r, HBITMAP bmp) {
    const SIZE size = bitmap_size(bmp);
    if (size.cx <= 0 || size.cy <= 0) return;
    win32::Memory_DC src(CreateCompatibleDC(dc));
    win32::Select_Object keep(src.get(), bmp);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w == size.cx && h == size.cy) {
        BitBlt(dc, r.left, r.top, w, h, src.get(), 0, 0, SRCCOPY);
    } else {
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, r.left, r.top, w, h, src.get(), 0, 0, size.cx, size.cy, SRCCOPY);
    }
}

// The face of the dialog's texts and the character set it is asked for in.
struct Face {
    std::wstring name;
    BYTE charset;
};

int CALLBACK note_found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0; // one is enough
}

bool face_installed(std::string_view name, BYTE charset) {
    LOGFONTW lf{};
    lf.lfCharSet = charset;
    const std::wstring w = widen(name);
    if (w.size() >= LF_FACESIZE) return false;
    w.copy(lf.lfFaceName, w.size());
    bool found = false;
    win32::Window_DC screen(nullptr);
    EnumFontFamiliesExW(screen.get(), &lf, note_found, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// Japanese texts take the first installed face of the Japanese list (with
// none of them, the first one: SHIFTJIS_CHARSET then lets the font mapper
// pick any Japanese face); English texts take the system's message font.
Face dialog_face(Language language) {
    if (language == Language::Japanese) {
        const auto face = first_installed(
            Japanese_Faces, [](std::string_view f) { return face_installed(f, SHIFTJIS_CHARSET); });
        return {widen(face.value_or(Japanese_Faces[0])), SHIFTJIS_CHARSET};
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) &&
        metrics.lfMessageFont.lfFaceName[0])
        return {metrics.lfMessageFont.lfFaceName, metrics.lfMessageFont.lfCharSet};
    return {L"Tahoma", DEFAULT_CHARSET};
}

win32::Font make_font(const Face& face, int tenths_of_points, int dpi, bool underline) {
    return win32::Font(CreateFontW(-MulDiv(tenths_of_points, dpi, 720), 0, 0, 0, FW_NORMAL, FALSE,
                                   underline, FALSE, face.charset, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, face.name.c_str()));
}

// The dialog's language: SPIRELLE_LANG ("ja" or "en") for the tests, else
// the user's UI language.
Language dialog_language() {
    const std::wstring forced = win32::environment_variable(L"SPIRELLE_LANG");
    const std::string name = win32::narrow(forced);
    return choose_language(forced.empty() ? std::nullopt : std::optional<std::string_view>(name),
                           GetUserDefaultUILanguage());
}

// How one text comes out in one font: its extent and the characters the
// font has no glyph for.
struct Text_Measure {
    SIZE extent{0, 0};
    int missing = 0;
};

Text_Measure measure(HFONT font, std::string_view utf8) {
    win32::Window_DC screen(nullptr);
    win32::Select_Object keep(screen.get(), font);
    const std::wstring w = widen(utf8);
    const int n = static_cast<int>(w.size());
    Text_Measure m;
    GetTextExtentPoint32W(screen.get(), w.c_str(), n, &m.extent);
    std::vector<WORD> glyphs(w.size() + 1, 0);
    if (GetGlyphIndicesW(screen.get(), w.c_str(), n, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) ==
        GDI_ERROR)
        return {m.extent, n};
    for (int i = 0; i < n; ++i)
        if (glyphs[i] == 0xFFFF && w[i] != L'\n') ++m.missing;
    return m;
}

std::string escaped(std::string_view t);

// SPIRELLE_TEXT_CHECK: a file that gets, for the tests, how every caption
// comes out in the dialog's font at 100, 150 and 200 % against the control
// it has to fit in, and whether the system's fonts have the glyphs of the
// title and the messages. Tab-separated UTF-8 lines:
//   language <ja|en>, face <name>,
//   fit <dpi> <text key> <text w> <control w> <text h> <control h> <missing glyphs> <text>,
//   glyphs <text key> <missing glyphs> <text>,
//   message <text key> <missing glyphs> <text> (the messages of a save and the
//   missing music file's line),
//   shown file_label <what lbl_Fname shows, line breaks as \n>.
// On each change of the dots per inch it adds
//   scaled <dpi> <client w> <client h> <OK caption w> <OK label w> <OK caption h>.
void write_text_check(const std::wstring& file, Language language, const Face& face,
                      const Dialog_State& state) {
    FILE* out = _wfopen(file.c_str(), L"wb");
    if (!out) return;
    // The face asked for, and the one the font mapper gave.
    std::wstring given(LF_FACESIZE, L'\0');
    {
        const win32::Font font = make_font(face, Box_Font_Size, 96, false);
        win32::Window_DC screen(nullptr);
        win32::Select_Object keep(screen.get(), font.get());
        given.resize(static_cast<std::size_t>(
            std::max(0, GetTextFaceW(screen.get(), LF_FACESIZE, given.data()) - 1)));
    }
    std::string report = std::string("language\t") +
                         (language == Language::Japanese ? "ja" : "en") + "\nface\t" +
                         win32::narrow(face.name) + "\t" + win32::narrow(given) + "\n";
    const auto number = [](long v) { return std::to_string(v); };
    for (const int dpi : {96, 144, 192}) {
        const win32::Font box = make_font(face, Box_Font_Size, dpi, false);
        const win32::Font url = make_font(face, Url_Font_Size, dpi, true);
        // inset: what a boxed label's border and margin leave out of its width.
        const auto line = [&](std::string key, std::string_view t, HFONT font, const Place& p,
                              int inset = 0) {
            const Text_Measure m = measure(font, t);
            report += "fit\t" + number(dpi) + "\t" + key + "\t" + number(m.extent.cx) + "\t" +
                      number(MulDiv(p.rect.width, dpi, 1440) - inset) + "\t" + number(m.extent.cy) +
                      "\t" + number(MulDiv(p.rect.height, dpi, 1440)) + "\t" + number(m.missing) +
                      "\t" + std::string(t) + "\n";
        };
        for (const auto& c : Captions)
            line(number(static_cast<int>(c.text)), text(language, c.text), box.get(), c.control);
        // The value labels at their widest, and the link's own font.
        for (const char* value : {"500", "-10"})
            line("value", value, box.get(), layout::Bar_Label[0], 2 * Border + 2);
        line("version", Version_Text, box.get(), layout::lbl_3);
        for (const std::string_view link : {Home_Page, Help_Files[0], Help_Files[1]})
            if (!link.empty()) line("link", link, url.get(), layout::lbl_URL);
    }
    // The title bar and the message boxes draw in the system's own fonts.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        const win32::Font caption_font(CreateFontIndirectW(&metrics.lfCaptionFont));
        const win32::Font message_font(CreateFontIndirectW(&metrics.lfMessageFont));
        for (const Text key : {Text::Window_Title, Text::Save_Failed, Text::Unusable_File,
                               Text::File_Dialog_Title, Text::File_Filter_Name}) {
            const Text_Measure m =
                measure((key == Text::Window_Title ? caption_font : message_font).get(),
                        text(language, key));
            std::string t(text(language, key));
            if (!t.empty() && t.back() == '\n') t.pop_back();
            report += "glyphs\t" + number(static_cast<int>(key)) + "\t" + number(m.missing) + "\t" +
                      t + "\n";
        }
        for (const Text key :
             {Text::Save_Busy, Text::Saved_Per_User, Text::Beside_Unusable,
              Text::Because_Folder_Not_Writable, Text::Because_Folder_In_Place,
              Text::Because_Too_Large, Text::Because_Read_Only, Text::Because_Unreadable,
              Text::Per_User_Read_First, Text::Music_Missing}) {
            const Text_Measure m = measure(message_font.get(), text(language, key));
            report += "message\t" + number(static_cast<int>(key)) + "\t" + number(m.missing) +
                      "\t" + escaped(text(language, key)) + "\n";
        }
    }
    report += "shown\tfile_label\t" + escaped(state.file_label()) + "\n";
    std::fwrite(report.data(), 1, report.size(), out);
    std::fclose(out);
}

// A text on one line of the check: its line breaks as \n.
std::string escaped(std::string_view t) {
    std::string out;
    for (const char c : t)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// Appends a line to the text check's file.
void append_text_check(const std::wstring& file, const std::string& line) {
    FILE* out = _wfopen(file.c_str(), L"ab");
    if (!out) return;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fclose(out);
}

win32::File_Chooser_Texts chooser_texts(Language language) {
    return {widen(text(language, Text::File_Dialog_Title)),
            widen(text(language, Text::File_Filter_Name))};
}

COLORREF as_colorref(std::int32_t c) { return static_cast<COLORREF>(c) & 0x00FFFFFF; }

// A place on the window that reacts to the mouse, painted by the window.
struct Spot {
    RECT rect;
    Pointer_Spot kind;
    int index = 0;
};

std::optional<Button> button_of(Pointer_Spot kind) {
    switch (kind) {
    case Pointer_Spot::Ok_Label:
        return Button::Ok;
    case Pointer_Spot::Cancel_Label:
        return Button::Cancel;
    case Pointer_Spot::File_Label:
        return Button::File;
    case Pointer_Spot::From_Label:
        return Button::From;
    case Pointer_Spot::To_Label:
        return Button::To;
    case Pointer_Spot::Background_Label:
        return Button::Background;
    default:
        return std::nullopt;
    }
}

enum class Align { Left, Centre, Right };

struct Dialog_Window {
    static constexpr DWORD Style = WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX;
    static constexpr DWORD Ex_Style = WS_EX_CONTROLPARENT;

    App& app;
    Language language;
    Face face;
    Dialog_State state;
    win32::Win32_Dialogs dialogs;
    win32::Win32_Shell shell;

    Scale scale;
    win32::Registered_Class dialog_class, hidden_owner_class; // outlive the windows below
    HWND hwnd = nullptr;
    HWND owner = nullptr;
    HWND bars[3] = {};
    HWND repeat = nullptr;
    Art art;
    win32::Font box_font, url_font; // 9 pt for the picture boxes' labels, 9.75 pt underlined
    // The bitmap before its DC: the DC goes first and lets go of the bitmap,
    // which can then be deleted.
    win32::Bitmap backing;
    win32::Memory_DC backing_dc;
    HCURSOR hand = nullptr;
    std::vector<Spot> spots;
    RECT url_rect{};
    Link_Target link;   // the home page, or the help file beside the program
    POINT cursor{0, 0}; // the pointer at start-up: where the zoom starts and ends
    bool closed = false;

    Dialog_Window(App& a)
        : app(a), language(dialog_language()), face(dialog_face(language)),
          state(load_dialog(a.settings, a.missing_music)),
          dialogs(a.instance, chooser_texts(language)), link(link_target(Home_Page, a.ini)) {
        state.language = language;
    }

    std::string_view caption(Text key) const { return dialog::text(language, key); }

    // --- geometry -----------------------------------------------------

    RECT outer(const Place& p) const {
        const POINT o = inner_origin(p.in);
        const int l = o.x + scale.px(p.rect.left), t = o.y + scale.px(p.rect.top);
        return {l, t, l + scale.px(p.rect.width), t + scale.px(p.rect.height)};
    }
    static RECT deflate(RECT r, int by) {
        return {r.left + by, r.top + by, r.right - by, r.bottom - by};
    }
    const Place& container_place(Container c) const {
        return c == Container::Pic_C   ? layout::Pic_C
               : c == Container::Pic_E ? layout::Pic_E
                                       : layout::Pic_D;
    }
    POINT inner_origin(Container c) const {
        if (c == Container::Form) return {0, 0};
        const RECT r = deflate(outer(container_place(c)), Border);
        return {r.left, r.top};
    }
    SIZE client_size() const {
        return {scale.px(layout::Pic_C.rect.width), scale.px(layout::Pic_C.rect.height)};
    }

    // --- painting -----------------------------------------------------

    void tile(HDC dc, const Place& box) {
        RECT r = outer(box);
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        const RECT in = deflate(r, Border);
        const SIZE t = bitmap_size(art.tile.get());
        if (t.cx <= 0) return;
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, in.left, in.top, in.right, in.bottom);
        win32::Memory_DC src(CreateCompatibleDC(dc));
        win32::Select_Object keep(src.get(), art.tile.get());
        for (const auto& p : tile_positions(t.cx, t.cy, r.right - r.left, r.bottom - r.top))
            BitBlt(dc, in.left + p.x, in.top + p.y, t.cx, t.cy, src.get(), 0, 0, SRCCOPY);
        RestoreDC(dc, saved);
    }

    void text(HDC dc, RECT r, std::string_view utf8, HFONT font, COLORREF colour, Align align,
              bool enabled = true, UINT extra = DT_SINGLELINE) {
        win32::Select_Object keep(dc, font);
        SetBkMode(dc, TRANSPARENT);
        const std::wstring w = widen(utf8);
        const UINT how = extra | DT_NOPREFIX | DT_NOCLIP |
                         (align == Align::Centre  ? DT_CENTER
                          : align == Align::Right ? DT_RIGHT
                                                  : DT_LEFT);
        if (!enabled) {
            // Greyed like a disabled label: a light copy below right, the grey text on it.
            RECT shadow = {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
            SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
            DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &shadow, how);
            colour = GetSysColor(COLOR_GRAYTEXT);
        }
        SetTextColor(dc, colour);
        DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r, how);
    }

    // A label with a back colour and the single border.
    void boxed_label(HDC dc, const Place& p, std::int32_t back, std::string_view caption,
                     Align align, UINT extra = DT_SINGLELINE) {
        RECT r = outer(p);
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        const RECT in = deflate(r, Border);
        win32::Brush fill(CreateSolidBrush(as_colorref(back)));
        FillRect(dc, &in, fill.get());
        if (caption.empty()) return;
        // A caption longer than the box (a long path) is cut at its border.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, in.left, in.top, in.right, in.bottom);
        text(dc, {in.left + 1, in.top, in.right - 1, in.bottom}, caption, box_font.get(),
             GetSysColor(COLOR_WINDOWTEXT), align, true, extra);
        RestoreDC(dc, saved);
    }

    void image_button(HDC dc, const Place& face, const Place& label, std::string_view caption,
                      Button b, bool enabled) {
        draw_bitmap(dc, outer(face), (state.pressed == b ? art.button_on : art.button_off).get());
        text(dc, outer(label), caption, box_font.get(), GetSysColor(COLOR_BTNTEXT), Align::Centre,
             enabled);
    }

    void marker(HDC dc, const Place& p, bool on) {
        draw_bitmap(dc, outer(p), (on ? art.option_on : art.option_off).get());
    }

    void gradient(HDC dc) {
        RECT r = outer(layout::Pic_Gra);
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        const RECT in = deflate(r, Border);
        win32::Brush white(CreateSolidBrush(RGB(255, 255, 255)));
        FillRect(dc, &in, white.get());
        const float w = static_cast<float>(in.right - in.left);
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, in.left, in.top, in.right, in.bottom);
        for (int x = 0; x <= gradient_last(w); ++x) {
            win32::Brush bar(CreateSolidBrush(as_colorref(gradient_column(state, w, x))));
            const RECT column = {in.left + x, in.top, in.left + x + 1, in.bottom + 1};
            FillRect(dc, &column, bar.get());
        }
        RestoreDC(dc, saved);
    }

    // Repaints the backing surface (only inside clip, when given) and the window.
    void render(const RECT* clip = nullptr) {
        HDC dc = backing_dc.get();
        const int saved = SaveDC(dc);
        if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
        const SIZE size = client_size();
        const RECT all = {0, 0, size.cx, size.cy};
        FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
        tile(dc, layout::Pic_C);
        tile(dc, layout::Pic_D);
        tile(dc, layout::Pic_E);

        const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
        for (const auto& h : Headings) {
            draw_bitmap(dc, outer(h.plate), art.plate.get());
            text(dc, outer(h.label), caption(h.text), box_font.get(), ink, Align::Centre);
        }

        // Colour range and background.
        const Button colour_buttons[3] = {Button::From, Button::To, Button::Background};
        for (int i = 0; i < 3; ++i) {
            image_button(dc, layout::Img_Button_C[i], layout::lbl_Button_C[i],
                         caption(Color_Button_Text[i]), colour_buttons[i], true);
            boxed_label(dc, layout::lbl_Color[i], state.swatch[i], {}, Align::Left);
        }
        gradient(dc);

        // Bars' value labels and the auto-twirl toggle.
        for (int b = 0; b < 3; ++b)
            boxed_label(dc, layout::Bar_Label[b], 0xFFFFFF, state.bar_label[b], Align::Right);
        marker(dc, layout::Img_Auto, state.auto_marker_on());
        text(dc, outer(layout::lbl_Auto), caption(Text::Auto_Twirl), box_font.get(), ink,
             Align::Left);

        // Music.
        for (int i = 0; i < 3; ++i) {
            marker(dc, layout::Img_BGM[i], state.option_marker_on(i));
            text(dc, outer(layout::lbl_BGM[i]), caption(BGM_Text[i]), box_font.get(), ink,
                 Align::Left);
        }
        text(dc, outer(layout::lbl_14), caption(Text::Repeat_Track), box_font.get(), ink,
             Align::Left);
        // How the saver covers several monitors.
        for (int i = 0; i < 3; ++i) {
            marker(dc, layout::Img_Monitor[i], state.layout_marker_on(i));
            text(dc, outer(layout::lbl_Monitor[i]), caption(Monitor_Text[i]), box_font.get(), ink,
                 Align::Left);
        }
        image_button(dc, layout::Img_Button_3, layout::lbl_Button_3, caption(Text::File_Button),
                     Button::File, state.file_button_enabled());
        boxed_label(dc, layout::lbl_Fname, 0xFFFFFF, state.file_label(), Align::Left,
                    DT_WORDBREAK | DT_EDITCONTROL);

        // Foot: credit and version, the link label, OK and Cancel.
        text(dc, outer(layout::lbl_3), Version_Text, box_font.get(), ink, Align::Left);
        text(dc, url_rect, link.caption, url_font.get(), as_colorref(state.link.color()),
             Align::Left);
        image_button(dc, layout::Img_Button_1, layout::lbl_Button_1, caption(Text::Ok_Button),
                     Button::Ok, true);
        image_button(dc, layout::Img_Button_2, layout::lbl_Button_2, caption(Text::Cancel_Button),
                     Button::Cancel, true);

        RestoreDC(dc, saved);
        InvalidateRect(hwnd, clip, FALSE);
    }

    // --- building -----------------------------------------------------

    void load_art() {
        const HINSTANCE inst = app.instance;
        art.texture = load_bitmap(inst, IDB_TEXTURE);
        art.plate = load_bitmap(inst, IDB_HEADING_PLATE);
        art.button_off = load_bitmap(inst, IDB_BUTTON_OFF);
        art.button_on = load_bitmap(inst, IDB_BUTTON_ON);
        art.option_on = load_bitmap(inst, IDB_OPTION_ON);
        art.option_off = load_bitmap(inst, IDB_OPTION_OFF);
        hand = LoadCursorW(inst, MAKEINTRESOURCEW(IDC_HAND_POINTER));
        if (!hand) hand = LoadCursorW(nullptr, IDC_HAND);

        make_tile();
    }

    // The texture tile at the dialog's scale: 7050 x 300 twips.
    void make_tile() {
        if (bitmap_size(art.texture.get()).cx > 0) {
            const int w = scale.px(Texture_Width * 15), h = scale.px(Texture_Height * 15);
            win32::Window_DC screen(nullptr);
            art.tile = win32::Bitmap(CreateCompatibleBitmap(screen.get(), w, h));
            win32::Memory_DC dc(CreateCompatibleDC(screen.get()));
            win32::Select_Object keep(dc.get(), art.tile.get());
            draw_bitmap(dc.get(), {0, 0, w, h}, art.texture.get());
        }
    }

    void add_spot(const Place& p, Pointer_Spot kind, int index = 0) {
        spots.push_back({outer(p), kind, index});
    }

    void build_spots() {
        for (int i = 0; i < 3; ++i) {
            add_spot(layout::Img_BGM[i], Pointer_Spot::BGM_Option, i);
            add_spot(layout::lbl_BGM[i], Pointer_Spot::BGM_Option, i);
            add_spot(layout::Img_Monitor[i], Pointer_Spot::Monitor_Option, i);
            add_spot(layout::lbl_Monitor[i], Pointer_Spot::Monitor_Option, i);
        }
        add_spot(layout::lbl_Button_1, Pointer_Spot::Ok_Label);
        add_spot(layout::lbl_Button_2, Pointer_Spot::Cancel_Label);
        add_spot(layout::lbl_Button_3, Pointer_Spot::File_Label);
        add_spot(layout::lbl_Button_C[0], Pointer_Spot::From_Label);
        add_spot(layout::lbl_Button_C[1], Pointer_Spot::To_Label);
        add_spot(layout::lbl_Button_C[2], Pointer_Spot::Background_Label);
        add_spot(layout::Img_Auto, Pointer_Spot::Auto);
        add_spot(layout::lbl_Auto, Pointer_Spot::Auto);

        // The link label sizes itself to its text.
        const RECT r = outer(layout::lbl_URL);
        win32::Window_DC screen(nullptr);
        win32::Select_Object keep(screen.get(), url_font.get());
        const std::wstring w = widen(link.caption);
        SIZE extent{};
        GetTextExtentPoint32W(screen.get(), w.c_str(), static_cast<int>(w.size()), &extent);
        url_rect = {r.left, r.top, r.left + extent.cx, r.top + extent.cy};
        spots.push_back({url_rect, Pointer_Spot::Link, 0});
    }

    const Spot* spot_at(POINT p) const {
        for (const auto& s : spots)
            if (PtInRect(&s.rect, p)) return &s;
        return nullptr;
    }

    void create_controls() {
        for (int b = 0; b < 3; ++b) {
            const RECT r = outer(layout::Bar[b]);
            bars[b] =
                CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | SBS_HORZ,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id_Bar_First + b)),
                                app.instance, nullptr);
            SCROLLINFO si{sizeof(si),
                          SIF_RANGE | SIF_POS | SIF_PAGE,
                          Bar_Ranges[b].min,
                          Bar_Ranges[b].max,
                          0,
                          state.bar_value[b],
                          0};
            SetScrollInfo(bars[b], SB_CTL, &si, FALSE);
            // Clicking a bar gives it the keyboard, so the arrow keys move it.
            SetWindowLongPtrW(
                bars[b], GWLP_USERDATA,
                SetWindowLongPtrW(bars[b], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(bar_proc)));
        }

        const RECT r = outer(layout::BGM_Repeat);
        repeat = CreateWindowExW(
            0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN,
            r.left, r.top, r.right - r.left, scale.px(3000), hwnd,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id_Repeat)), app.instance, nullptr);
        SendMessageW(repeat, WM_SETFONT, reinterpret_cast<WPARAM>(box_font.get()), FALSE);
        for (const auto& entry : repeat_list())
            SendMessageW(repeat, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(entry).c_str()));
        SetWindowTextW(repeat, widen(state.repeat_text).c_str());
        sync_controls();
    }

    static LRESULT CALLBACK bar_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (msg == WM_LBUTTONDOWN && GetFocus() != w) SetFocus(w);
        return CallWindowProcW(original, w, msg, wp, lp);
    }

    void sync_controls() { EnableWindow(repeat, state.repeat_enabled()); }

    // --- events -------------------------------------------------------

    void on_scroll(HWND bar, int code) {
        int b = 0;
        while (b < 3 && bars[b] != bar)
            ++b;
        if (b == 3) return;
        const auto& range = Bar_Ranges[b];
        SCROLLINFO si{sizeof(si), SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(bar, SB_CTL, &si);
        int v = state.bar_value[b];
        switch (code) {
        case SB_LINELEFT:
            v -= range.small_change;
            break;
        case SB_LINERIGHT:
            v += range.small_change;
            break;
        case SB_PAGELEFT:
            v -= range.large_change;
            break;
        case SB_PAGERIGHT:
            v += range.large_change;
            break;
        case SB_LEFT:
            v = range.min;
            break;
        case SB_RIGHT:
            v = range.max;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            v = si.nTrackPos;
            break;
        default:
            return;
        }
        on_bar_change(state, static_cast<Bar_Index>(b), v);
        SetScrollPos(bar, SB_CTL, state.bar_value[b], TRUE);
        const RECT label = outer(layout::Bar_Label[b]);
        render(&label);
    }

    void on_mouse_down(POINT p) {
        const Spot* s = spot_at(p);
        if (!s) return;
        switch (s->kind) {
        case Pointer_Spot::BGM_Option:
            on_option_press(state, s->index);
            sync_controls();
            render();
            return;
        case Pointer_Spot::Monitor_Option:
            on_layout_press(state, s->index);
            render();
            return;
        case Pointer_Spot::Auto:
            on_auto_press(state);
            render();
            return;
        case Pointer_Spot::Link:
            click_link(shell, reinterpret_cast<Window_Handle>(hwnd), link);
            return;
        default:
            break;
        }
        if (const auto b = button_of(s->kind); b && on_button_down(state, *b)) {
            SetCapture(hwnd);
            render();
        }
    }

    void on_mouse_up() {
        // The release belongs to the button that took the press, wherever the pointer is now.
        const auto b = on_button_up(state);
        if (!b) return;
        if (GetCapture() == hwnd) ReleaseCapture();
        render();
        UpdateWindow(hwnd); // the released face is on the screen before the action starts
        const auto owner_handle = reinterpret_cast<Window_Handle>(hwnd);
        switch (*b) {
        case Button::Ok: {
            state.repeat_text = window_text(repeat);
            const Save_Result r = press_ok(state, app.ini, dialogs, owner_handle, save_wait());
            // Another save in progress: the user's changes stay for another press.
            if (r.status == Save_Status::Busy) break;
            close();
            return;
        }
        case Button::Cancel:
            close();
            return;
        case Button::File:
            choose_bgm_file(state, dialogs, owner_handle);
            break;
        case Button::From:
            choose_color(state, 0, dialogs, owner_handle);
            break;
        case Button::To:
            choose_color(state, 1, dialogs, owner_handle);
            break;
        case Button::Background:
            choose_color(state, 2, dialogs, owner_handle);
            break;
        }
        if (!closed) render();
    }

    // SPIRELLE_SAVE_WAIT: milliseconds a save waits for another one, for the tests.
    static std::chrono::milliseconds save_wait() {
        const long long ms = win32::switch_number(L"SPIRELLE_SAVE_WAIT");
        return ms > 0 ? std::chrono::milliseconds(ms) : Save_Lock_Wait;
    }

    static std::string window_text(HWND w) {
        const int n = GetWindowTextLengthW(w);
        std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(w, text.data(), n + 1)));
        return win32::narrow(text);
    }

    bool on_set_cursor(HWND over, int hit) {
        if (hit != HTCLIENT) return false;
        for (HWND bar : bars)
            if (over == bar) {
                SetCursor(hand);
                return true;
            }
        if (over != hwnd) return false;
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        const Spot* s = spot_at(p);
        // A disabled button takes no mouse input, so it shows no hand either.
        const bool disabled =
            s && s->kind == dialog::Pointer_Spot::File_Label && !state.file_button_enabled();
        SetCursor(s && shows_hand(s->kind) && !disabled ? hand : LoadCursorW(nullptr, IDC_ARROW));
        return true;
    }

    // The backing surface at the client size of the dialog's scale.
    void make_backing() {
        const SIZE client = client_size();
        win32::Window_DC screen(hwnd);
        win32::Bitmap bitmap(CreateCompatibleBitmap(screen.get(), client.cx, client.cy));
        SelectObject(backing_dc.get(), bitmap.get());
        backing = std::move(bitmap); // the old one, no longer selected, goes
    }

    // WM_DPICHANGED: the dialog moved to a monitor of another scale. Fonts,
    // skin, controls and window follow, as the dialog opens at that scale;
    // the window takes the system's suggested rectangle (or keeps its corner
    // without one).
    void rescale(int dpi, const RECT* suggested) {
        if (dpi <= 0 || dpi == scale.dpi) return;
        scale.dpi = dpi;
        win32::Font box = make_font(face, Box_Font_Size, dpi, false);
        SendMessageW(repeat, WM_SETFONT, reinterpret_cast<WPARAM>(box.get()), FALSE);
        box_font = std::move(box);
        url_font = make_font(face, Url_Font_Size, dpi, true);
        make_tile();
        make_backing();
        spots.clear();
        build_spots();
        for (int b = 0; b < 3; ++b) {
            const RECT r = outer(layout::Bar[b]);
            MoveWindow(bars[b], r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        }
        const RECT r = outer(layout::BGM_Repeat);
        MoveWindow(repeat, r.left, r.top, r.right - r.left, scale.px(3000), FALSE);

        RECT to{};
        if (suggested) {
            to = *suggested;
        } else {
            RECT now{};
            GetWindowRect(hwnd, &now);
            to = frame_rect(dpi);
            OffsetRect(&to, now.left - to.left, now.top - to.top);
        }
        SetWindowPos(hwnd, nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // The client area holds Pic_C exactly, whatever frame the system drew.
        const SIZE want = client_size();
        RECT got{}, outer_now{};
        GetClientRect(hwnd, &got);
        GetWindowRect(hwnd, &outer_now);
        if (got.right != want.cx || got.bottom != want.cy)
            SetWindowPos(hwnd, nullptr, 0, 0,
                         outer_now.right - outer_now.left + want.cx - got.right,
                         outer_now.bottom - outer_now.top + want.cy - got.bottom,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        render();
        if (const std::wstring check = win32::environment_variable(L"SPIRELLE_TEXT_CHECK");
            !check.empty()) {
            const SIZE client = client_size();
            const Text_Measure ok = measure(box_font.get(), caption(Text::Ok_Button));
            append_text_check(
                check, "scaled\t" + std::to_string(dpi) + "\t" + std::to_string(client.cx) + "\t" +
                           std::to_string(client.cy) + "\t" + std::to_string(ok.extent.cx) + "\t" +
                           std::to_string(scale.px(layout::lbl_Button_1.rect.width)) + "\t" +
                           std::to_string(ok.extent.cy) + "\n");
        }
    }

    // The window's outer rectangle around the client area at that scale.
    RECT frame_rect(int dpi) const {
        const SIZE client = client_size();
        RECT frame = {0, 0, client.cx, client.cy};
        using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        const auto adjust = user32 ? reinterpret_cast<Adjust>(reinterpret_cast<void*>(
                                         GetProcAddress(user32, "AdjustWindowRectExForDpi")))
                                   : nullptr;
        if (!adjust || !adjust(&frame, Style, FALSE, Ex_Style, static_cast<UINT>(dpi)))
            AdjustWindowRectEx(&frame, Style, FALSE, Ex_Style);
        return frame;
    }

    // The window's own dots per inch (its monitor's, for a per-monitor aware
    // window); 0 where the system cannot tell.
    static UINT window_dpi(HWND w) {
        using Get_Dpi = UINT(WINAPI*)(HWND);
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        const auto get = user32 ? reinterpret_cast<Get_Dpi>(reinterpret_cast<void*>(
                                      GetProcAddress(user32, "GetDpiForWindow")))
                                : nullptr;
        return get ? get(w) : 0;
    }

    void zoom(bool opening) {
        RECT c = {cursor.x, cursor.y, cursor.x, cursor.y};
        RECT wr{};
        GetWindowRect(hwnd, &wr);
        if (opening)
            DrawAnimatedRects(hwnd, IDANI_CAPTION, &c, &wr);
        else
            DrawAnimatedRects(hwnd, IDANI_CAPTION, &wr, &c);
    }

    // Unload: the closing zoom, then the window goes; nothing is written here.
    void close() {
        if (closed) return;
        closed = true;
        KillTimer(hwnd, Link_Timer);
        zoom(false);
        DestroyWindow(hwnd);
    }

    LRESULT handle(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        switch (msg) {
        case WM_NCCREATE:
            hwnd = w;
            break;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            const RECT& r = ps.rcPaint;
            BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, backing_dc.get(), r.left,
                   r.top, SRCCOPY);
            // The content does not follow a larger window: what lies beyond it
            // has the form's own colour.
            const SIZE size = client_size();
            ExcludeClipRect(dc, 0, 0, size.cx, size.cy);
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_TIMER:
            if (wp == Link_Timer) {
                link_tick(state.link, app.random);
                render(&url_rect);
            }
            return 0;
        case WM_HSCROLL:
            on_scroll(reinterpret_cast<HWND>(lp), LOWORD(wp));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            on_mouse_down({static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            on_mouse_up();
            return 0;
        case WM_CAPTURECHANGED:
            // Capture taken away (another window): the press is dropped without acting.
            if (state.pressed && reinterpret_cast<HWND>(lp) != hwnd) {
                state.pressed.reset();
                render();
            }
            return 0;
        case WM_SETCURSOR:
            if (on_set_cursor(reinterpret_cast<HWND>(wp), LOWORD(lp))) return TRUE;
            break;
        case WM_COMMAND:
            // Enter and Escape (IDOK, IDCANCEL from IsDialogMessage) do nothing.
            return 0;
        case WM_CLOSE:
            close();
            return 0;
        case WM_DPICHANGED:
            rescale(HIWORD(wp), reinterpret_cast<const RECT*>(lp));
            return 0;
        default:
            break;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

    bool create() {
        WNDCLASSEXW wc{};
        wc.hInstance = app.instance;
        wc.hIcon = LoadIconW(app.instance, MAKEINTRESOURCEW(IDI_SPIRELLE));
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = Window_Class;
        dialog_class = win32::owner_class<Dialog_Window>(wc);
        WNDCLASSEXW oc{};
        oc.lpfnWndProc = DefWindowProcW;
        oc.hInstance = app.instance;
        oc.lpszClassName = Owner_Class;
        hidden_owner_class = win32::Registered_Class(oc);

        {
            win32::Window_DC screen(nullptr);
            scale.dpi = GetDeviceCaps(screen.get(), LOGPIXELSX);
            if (scale.dpi <= 0) scale.dpi = 96;
        }
        box_font = make_font(face, Box_Font_Size, scale.dpi, false);
        url_font = make_font(face, Url_Font_Size, scale.dpi, true);
        if (const std::wstring check = win32::environment_variable(L"SPIRELLE_TEXT_CHECK");
            !check.empty())
            write_text_check(check, language, face, state);
        load_art();

        // The client area holds Pic_C exactly; the frame comes from the system's
        // own metrics, so nothing is cut off at any scale.
        const RECT frame = frame_rect(scale.dpi);
        const int w = frame.right - frame.left, h = frame.bottom - frame.top;
        const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                  y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;

        // An owner that is never shown keeps the dialog off the taskbar.
        owner = CreateWindowExW(0, Owner_Class, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                app.instance, nullptr);
        CreateWindowExW(Ex_Style, Window_Class, widen(caption(Text::Window_Title)).c_str(), Style,
                        x, y, w, h, owner, nullptr, app.instance, this);
        if (!hwnd) return false;

        {
            win32::Window_DC screen(hwnd);
            backing_dc = win32::Memory_DC(CreateCompatibleDC(screen.get()));
        }
        make_backing();

        build_spots();
        create_controls();
        // Opened on a monitor of another scale than the system's.
        if (const UINT dpi = window_dpi(hwnd); dpi > 0 && static_cast<int>(dpi) != scale.dpi)
            rescale(static_cast<int>(dpi), nullptr);
        render();

        // Cursor_X and Cursor_Y: 0 when the position cannot be read or does not fit 16 bits.
        POINT p;
        if (GetCursorPos(&p)) {
            if (p.x >= INT16_MIN && p.x <= INT16_MAX) cursor.x = p.x;
            if (p.y >= INT16_MIN && p.y <= INT16_MAX) cursor.y = p.y;
        }
        zoom(true);
        return true;
    }

    int run() {
        if (!create()) return 1;
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
        SetTimer(hwnd, Link_Timer, Link_Interval_Ms, nullptr);
        MSG msg;
        while (!closed) {
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got <= 0) break;
            if (IsWindow(hwnd) && IsDialogMessageW(hwnd, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!closed) close();
        if (owner) DestroyWindow(owner);
        return 0;
    }
};

// The dialog lays itself out at its monitor's dots per inch and follows
// WM_DPICHANGED to another monitor (per-monitor v2: the frame and the child
// controls scale with it). Where the system knows no per-monitor awareness it
// takes the system's scale, and the system stretches it on other monitors.
void use_per_monitor_dpi() {
    using Set_Context = HANDLE(WINAPI*)(HANDLE);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return;
    const auto set = reinterpret_cast<Set_Context>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetThreadDpiAwarenessContext")));
    if (!set) return;
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, _PER_MONITOR_AWARE, _SYSTEM_AWARE.
    for (const INT_PTR context : {-4, -3, -2})
        if (set(reinterpret_cast<HANDLE>(context))) return;
}

} // namespace

int run_configure(App& app) {
    use_per_monitor_dpi();
    Dialog_Window window(app);
    return window.run();
}

} // namespace spirelle
