#pragma once
#include <string>

// A small text file of the user's (~/.xscreensaver), read whole and replaced
// whole, so that a reader never sees half of it.
namespace spirelle {

// The file's bytes, through its links; a missing file reads as empty. False,
// with a message naming the file and why, when it exists but cannot be read,
// or is no regular file (a folder, a FIFO, a device) or is larger than
// Max_Xscreensaver_File: nothing waits on it, and nothing beyond the limit is
// held.
bool read_home_file(const std::string& path, std::string& text, std::string& error);

// Writes `text` to a new file beside the one `path` names (through symbolic
// links, beside their target, made with its folders when the link dangles),
// with the old file's permissions (a new one's from the umask), and renames
// it over the old one. False, with a message, on any failure, and for a file
// whose mode refuses the user's writes; the old file is then as it was.
bool replace_home_file(const std::string& path, const std::string& text, std::string& error);

} // namespace spirelle
