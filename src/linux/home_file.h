#pragma once
#include <string>

// A small text file of the user's (~/.xscreensaver), read whole and replaced
// whole, so that a reader never sees half of it.
namespace spirelle {

// The file's bytes; a missing file reads as empty. False, with a message
// naming the file and why, when it exists but cannot be read.
bool read_home_file(const std::string& path, std::string& text, std::string& error);

// Writes `text` to a new file beside the one `path` names (through a symbolic
// link, beside its target), with the old file's permissions (a new one's from
// the umask), and renames it over the old one. False, with a message, on any
// failure; the old file is then as it was.
bool replace_home_file(const std::string& path, const std::string& text, std::string& error);

} // namespace spirelle
