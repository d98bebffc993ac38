// Placeholder settings dialog: a plain window titled "Spirelleの設定".
// Replaced by the full dialog.
#include <windows.h>

#include "platform/win32/win_text.h"
#include "startup/win32/app.h"

namespace spirelle {

int run_configure(App&) {
    MessageBoxW(nullptr, L"", win32::widen(Dialog_Window_Title).c_str(), MB_OKCANCEL);
    return 0;
}

} // namespace spirelle
