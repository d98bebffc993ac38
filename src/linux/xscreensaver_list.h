#pragma once
#include <optional>
#include <string>
#include <string_view>

// The programs list of xscreensaver's per-user file, ~/.xscreensaver: one
// resource "programs:" whose value runs over lines that end in '\', one
// command a "\n". xscreensaver merges that list with its own, so a list of one
// line adds a program to all of its own.
namespace spirelle {

// The command `spirelle --add-to-xscreensaver` lists: the one the settings
// page of xscreensaver-settings writes for spirelle.
inline constexpr std::string_view Xscreensaver_Command = "spirelle --root --no-settings-file";

// Whether the list holds a command of the program `name` (by its file name, so
// also when disabled with '-', after a visual's "GL:", or by its full path).
bool xscreensaver_lists(std::string_view file, std::string_view name);

// The file with `command` as the first entry of its list (a list made at the
// end when it has none), every other line as it was; nullopt when the list
// holds that program already.
std::optional<std::string> xscreensaver_with(std::string_view file, std::string_view command);

} // namespace spirelle
