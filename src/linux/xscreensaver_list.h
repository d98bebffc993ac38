#pragma once
#include <cstdint>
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

// The largest ~/.xscreensaver taken: the daemon writes a few kilobytes, and
// anything larger (a link to a device, a log written in its place) is not
// read, so that nothing is held in memory without bound.
inline constexpr std::uint64_t Max_Xscreensaver_File = std::uint64_t{1} << 20;

// What stands at the list's path, as a look at it (links followed) finds it.
struct Xscreensaver_File_Look {
    enum class Kind {
        Missing,
        Regular,
        Folder,
        Other
    } kind = Kind::Missing; // Other: a FIFO, a device, a socket
    std::uint64_t size = 0;
    std::uint32_t mode = 0; // the permission bits
    bool user_may_write =
        true; // by its mode: a file of the user's needs its owner's write bit, even for root
    std::string link_target; // where a link at the path leads; empty when it is no link
};

// Why the file cannot be read as the list: one line naming the path, or
// nullopt when it can (a missing file reads as empty).
std::optional<std::string> xscreensaver_read_refusal(std::string_view path,
                                                     const Xscreensaver_File_Look& look);

// Why the file may not be replaced: a file whose mode refuses the user's
// writes is how a user pins it, and is left as it is.
std::optional<std::string> xscreensaver_write_refusal(std::string_view path,
                                                      const Xscreensaver_File_Look& look);

// Where a symbolic link at link_path whose text is `target` leads: the target
// when it is absolute, else the target in the link's folder.
std::string link_destination(std::string_view link_path, std::string_view target);

} // namespace spirelle
