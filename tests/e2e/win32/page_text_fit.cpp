// Measures whether the texts of another program's window fit their controls: waits up
// to 20 s for a visible top-level window whose title begins with TITLE (a setup adds
// the page's name to it), then writes one line for
// each visible label, check box, radio button and push button in it that holds text,
// measured in the control's own font at the system's DPI, and ends:
//
//   page_text_fit.exe OUT.txt TITLE
//
// OUT.txt (UTF-8), tab-separated: "dpi <n>", "title <the window's title>", then per control
//   "fit <kind> <text w> <room w> <text h> <room h> <text>"
// with the text's line breaks as "\n". A word wider than its room shows as a text
// wider than the room; a label cut at its foot as a text taller than the room.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::wstring text_of(HWND control) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length) ||
        length == 0)
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    text.resize(copied);
    return text;
}

// What kind of text control it is, or nullptr for one whose text is no label (an edit
// field, a list, a picture).
const char* kind_of(HWND control, LONG style, UINT& format, int& side_room, int dpi) {
    wchar_t name[32] = {};
    GetClassNameW(control, name, 32);
    format = DT_CALCRECT | DT_EXPANDTABS;
    side_room = 0;
    if (lstrcmpiW(name, L"Static") == 0) {
        const LONG type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP)
            return nullptr;
        format |= type == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
        return "label";
    }
    if (lstrcmpiW(name, L"Button") == 0) {
        const LONG type = style & BS_TYPEMASK;
        format |= (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        switch (type) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            // The box and the gap before the text.
            side_room = MulDiv(13 + 4, dpi, 96);
            return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ? "radio" : "check";
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            side_room = MulDiv(2 * 4, dpi, 96); // the frame and its margin
            return "button";
        default:
            return nullptr; // group boxes and owner-drawn buttons
        }
    }
    return nullptr;
}

struct Search {
    HWND top;
    const wchar_t* title;
};

BOOL CALLBACK find_top(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    const std::wstring found = title, wanted = search->title;
    if (IsWindowVisible(window) && found.compare(0, wanted.size(), wanted) == 0) {
        search->top = window;
        return FALSE;
    }
    return TRUE;
}

struct Report {
    HDC dc;
    int dpi;
    std::string lines;
};

BOOL CALLBACK measure(HWND control, LPARAM data) {
    auto* report = reinterpret_cast<Report*>(data);
    if (!IsWindowVisible(control)) return TRUE;
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    UINT format = 0;
    int side_room = 0;
    const char* kind = kind_of(control, style, format, side_room, report->dpi);
    if (!kind) return TRUE;
    const std::wstring text = text_of(control);
    if (text.find_first_not_of(L" ") == std::wstring::npos) return TRUE;
    // The control's font, made again in this process from its description.
    DWORD_PTR handle = 0;
    SendMessageTimeoutW(control, WM_GETFONT, 0, 0, SMTO_ABORTIFHUNG, 2000, &handle);
    LOGFONTW description{};
    HFONT font = nullptr;
    if (handle && GetObjectW(reinterpret_cast<HFONT>(handle), sizeof(description), &description))
        font = CreateFontIndirectW(&description);
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const HGDIOBJ old = SelectObject(report->dc, font);
    RECT room{};
    GetClientRect(control, &room);
    const int room_w = room.right - room.left - side_room;
    RECT need{0, 0, room_w, 0};
    DrawTextW(report->dc, text.c_str(), static_cast<int>(text.size()), &need, format);
    SelectObject(report->dc, old);
    if (font != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(font);
    std::string shown;
    for (const char c : utf8(text)) {
        if (c == '\r') continue;
        if (c == '\n')
            shown += "\\n";
        else
            shown += c;
    }
    report->lines += std::string("fit\t") + kind + "\t" + std::to_string(need.right - need.left) +
                     "\t" + std::to_string(room_w) + "\t" + std::to_string(need.bottom - need.top) +
                     "\t" + std::to_string(room.bottom - room.top) + "\t" + shown + "\n";
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: page_text_fit.exe OUT.txt TITLE\n", stderr);
        return 2;
    }
    SetProcessDPIAware(); // measure in the pixels the other program draws in
    Search search{nullptr, argv[2]};
    for (int tries = 0; tries < 200 && !search.top; ++tries) {
        EnumWindows(find_top, reinterpret_cast<LPARAM>(&search));
        if (!search.top) Sleep(100);
    }
    if (!search.top) {
        std::fputs("page_text_fit: no such window\n", stderr);
        return 1;
    }
    Report report{GetDC(nullptr), 96, {}};
    report.dpi = GetDeviceCaps(report.dc, LOGPIXELSY);
    wchar_t title[256] = {};
    GetWindowTextW(search.top, title, 256);
    report.lines = "dpi\t" + std::to_string(report.dpi) + "\ntitle\t" + utf8(title) + "\n";
    EnumChildWindows(search.top, measure, reinterpret_cast<LPARAM>(&report));
    ReleaseDC(nullptr, report.dc);
    FILE* out = _wfopen(argv[1], L"wb");
    if (!out) return 1;
    std::fwrite(report.lines.data(), 1, report.lines.size(), out);
    std::fclose(out);
    return 0;
}
