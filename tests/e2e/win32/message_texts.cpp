// Prints the texts of the message boxes (dialog class "#32770") whose title is the
// command line: one line per box, "<title>\t<text of each static control, in order>",
// UTF-8, with line breaks in a text written as \n. Prints nothing when there is none.
//
//   message_texts.exe Spirelle Settings
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/win_text.h"

namespace {

std::wstring text_of(HWND w) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring class_of(HWND w) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    return name;
}

std::string utf8(const std::wstring& text) {
    std::wstring escaped;
    for (wchar_t c : text) {
        if (c == L'\n')
            escaped += L"\\n";
        else if (c != L'\r')
            escaped += c;
    }
    return spirelle::win32::narrow(escaped);
}

struct Search {
    std::wstring title;
    std::vector<HWND> boxes;
};

BOOL CALLBACK note_box(HWND w, LPARAM lp) {
    auto* search = reinterpret_cast<Search*>(lp);
    if (class_of(w) == L"#32770" && text_of(w) == search->title) search->boxes.push_back(w);
    return TRUE;
}

BOOL CALLBACK print_static(HWND w, LPARAM) {
    if (_wcsicmp(class_of(w).c_str(), L"Static") == 0 && GetWindowTextLengthW(w) > 0)
        std::printf("\t%s", utf8(text_of(w)).c_str());
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    Search search;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) search.title += L' ';
        search.title += argv[i];
    }
    EnumWindows(note_box, reinterpret_cast<LPARAM>(&search));
    for (HWND box : search.boxes) {
        std::printf("%s", utf8(search.title).c_str());
        EnumChildWindows(box, print_static, 0);
        std::printf("\n");
    }
    std::fflush(stdout);
    return 0;
}
