#pragma once
#include <windows.h>

#include <string>
#include <utility>

#include "seams/dialogs.h"

namespace spirelle::win32 {

// The file-open dialog's title and the name of its one filter.
struct File_Chooser_Texts {
    std::wstring title = L"ﾌｧｲﾙを開く";
    std::wstring filter_name = L"BGMﾌｧｲﾙ";
};

// The common dialogs over comdlg32 (ChooseColorW, GetOpenFileNameW, loaded on
// first use), the short path of kernel32 and MessageBoxW.
class Win32_Dialogs : public Common_Dialogs {
  public:
    explicit Win32_Dialogs(HINSTANCE instance, File_Chooser_Texts texts = {})
        : instance_(instance), texts_(std::move(texts)) {}
    std::optional<std::int32_t> choose_color(Window_Handle owner) override;
    std::optional<std::string> choose_file(Window_Handle owner) override;
    std::optional<std::string> short_path(const std::string& path) override;
    void message(Window_Handle owner, std::string_view text, std::string_view caption) override;

  private:
    HINSTANCE instance_;
    File_Chooser_Texts texts_;
};

} // namespace spirelle::win32
