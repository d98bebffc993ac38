#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "seams/system.h"

// The platform's common dialogs that the settings dialog opens: the colour
// chooser, the file-open dialog (with the short form of a chosen path) and
// the message box. One Win32 implementation, one recording fake.
namespace spirelle {

class Common_Dialogs {
  public:
    virtual ~Common_Dialogs() = default;

    // The colour chooser, owned by the dialog, with the system colours 0 to 15
    // as its custom colours and no full open. The confirmed colour
    // (0x00BBGGRR), or nullopt when the user cancelled or it failed.
    virtual std::optional<std::int32_t> choose_color(Window_Handle owner) = 0;

    // The file-open dialog for the music file ("BGMﾌｧｲﾙ (MP3 WAV)",
    // "*.MP3;*.WAV", title "ﾌｧｲﾙを開く", or their English forms for an
    // English dialog). The chosen full path (UTF-8), or
    // nullopt when the user cancelled or it failed.
    virtual std::optional<std::string> choose_file(Window_Handle owner) = 0;

    // The short (8.3) form of an existing path, nullopt when there is none.
    virtual std::optional<std::string> short_path(const std::string& path) = 0;

    // A message box with an OK button and a warning icon.
    virtual void message(Window_Handle owner, std::string_view text, std::string_view caption) = 0;
};

} // namespace spirelle
