#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "seams/system.h"

// Start-up: the single-instance check, the mode letter of the screen-saver
// command line, and the choice of mode.
namespace spirelle {

inline constexpr std::string_view Saver_Window_Title = "Spirelle_Main";
inline constexpr std::string_view Dialog_Window_Title = "Spirelleの設定";
// The saver and the dialog hold this mutex of the login session for the life of
// the process: unlike the window probe it also sees an instance whose window is
// not made yet.
inline constexpr std::string_view Instance_Lock_Name = "Local\\Spirelle_Instance";
// The dialog's title for a user whose Windows does not speak Japanese.
inline constexpr std::string_view English_Dialog_Window_Title = "Spirelle Settings";

// The second character of the command line, upper-cased; 0 when the command
// line is shorter than two characters (or that character is not ASCII).
char mode_letter(std::string_view command_line);

// The command line from its fourth character on (the switch and its
// separator skipped); empty when it is shorter.
std::string_view after_switch(std::string_view command_line);

// Lenient number reading of a preview handle: blanks, tabs and line feeds
// are ignored wherever they stand; an optional sign, digits, a point with
// digits and an exponent are read up to the first character that cannot
// continue the number; no digits at all give 0.
double lenient_number(std::string_view text);

// True on the Windows NT family, false otherwise (a failed version query included).
bool Is_WinNT(System_Services& system);

// Sets (0) or clears (-1) the system's screen-saver-running state.
void Set_Saver_Running(System_Services& system, std::int16_t value);

// State that start-up hands to the saver window.
struct Startup_State {
    // ShowCursor's count when start-up hid the cursor; empty in every mode
    // but "S".
    std::optional<int> Cursor_Count;
    // Held from the start of the saver or the dialog until the process ends.
    std::unique_ptr<Instance_Lock> instance_lock;
};

struct Start_Decision {
    enum class Action { End, Preview, Configure, Saver };
    Action action = Action::End;
    Window_Handle preview_host = 0; // Preview only
    bool saver_switch = false;      // Saver: true for "S", false for an empty command line
};

// The steps of Main up to the choice of a mode's window. load_settings runs
// exactly once, before the mode acts (for the preview, once its host has
// passed the checks). A start
// that would open the saver or the dialog first takes the instance lock
// (into state) and ends at once when another process holds it.
Start_Decision Main(std::string_view command_line, System_Services& system, Startup_State& state,
                    const std::function<void()>& load_settings);

} // namespace spirelle
