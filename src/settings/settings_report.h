#pragma once
#include <string>
#include <vector>

// What a user is told about a settings file that does not read as it is
// written. The values stay as the file's rules read them (the Windows saver
// reads the same file the same way); these lines only say so. Both the Linux
// program and spirelle-tool print them.
namespace spirelle {

// Whether a file that is not there is worth a line: not for the Linux
// program, whose users start without one; yes for spirelle-tool, which is
// given the path to look at.
enum class Missing_File { Silent, Said };

// One line for a file that cannot be read (a folder, a FIFO, no permission,
// too large), with its reason; else one line when it holds none of the keys
// but lines that look like settings (settings_file_warning); else one line
// for each value read otherwise than it is written: the path and the key,
// the text and the value used, for a colour how the file writes one, for a
// number outside its range that range. Without the program's name; empty when
// the file reads as written.
std::vector<std::string> settings_file_report(const std::string& path, Missing_File missing);

// The line for one value of the file (key=text), or an empty text when it
// reads as written; `row` is the key's place in the table of settings.
std::string setting_value_report(const std::string& path, std::size_t row, const std::string& text);

} // namespace spirelle
