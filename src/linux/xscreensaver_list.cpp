/*
 * Looks a program up in the "programs:" list of a settings text, and builds a new text with a
 * command put first in that list. Both entry points work on strings in memory and touch no file.
 * The text is cut into line ranges, the list's line is found, and commands are reduced to bare
 * program names to be compared. Adding begins with the lookup, so a program already listed gives
 * nullopt instead of a second entry.
 */
#include "linux/xscreensaver_list.h"

#include <vector>

namespace spirelle {

namespace {

constexpr std::string_view Resource = "programs:";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Strips '\r' too, so lines of a CRLF file pass the same tests. The result is a view into the
// argument's characters.
std::string_view trimmed(std::string_view t) {
    while (!t.empty() && (is_blank(t.front()) || t.front() == '\r'))
        t.remove_prefix(1);
    while (!t.empty() && (is_blank(t.back()) || t.back() == '\r'))
        t.remove_suffix(1);
    return t;
}

struct Line {
    std::size_t begin, end; // end before the '\n'
};

// A final '\n' makes no extra empty line: "a\nb\n" gives {0, 1} and {2, 3}.
std::vector<Line> lines_of(std::string_view file) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < file.size()) {
        std::size_t end = file.find('\n', begin);
        if (end == std::string_view::npos) end = file.size();
        lines.push_back({begin, end});
        begin = end + 1;
    }
    return lines;
}

// Blanks or a '\r' after the backslash do not end the value.
bool continues(std::string_view line) {
    line = trimmed(line);
    return !line.empty() && line.back() == '\\';
}

// The line that starts the list, if any.
std::optional<std::size_t> list_line(std::string_view file, const std::vector<Line>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text =
            trimmed(file.substr(lines[i].begin, lines[i].end - lines[i].begin));
        if (text.starts_with(Resource)) return i;
    }
    return std::nullopt;
}

// The program a command of the list runs: its first word after a '-' and a
// visual's name ("GL:"), without its folder.
std::string_view program_of(std::string_view entry) {
    entry = trimmed(entry);
    // For "- GL: /usr/bin/foo --root" the '-' goes, then "GL:", then the arguments, then the
    // folder, which leaves "foo".
    if (entry.starts_with('-')) entry = trimmed(entry.substr(1));
    const std::size_t space = entry.find_first_of(" \t");
    const std::string_view first = entry.substr(0, space);
    // An entry that is just "GL:" has no blank after it; substr(npos) would throw.
    if (first.ends_with(':') && space != std::string_view::npos)
        entry = trimmed(entry.substr(space));
    entry = entry.substr(0, entry.find_first_of(" \t"));
    const std::size_t slash = entry.rfind('/');
    return slash == std::string_view::npos ? entry : entry.substr(slash + 1);
}

} // namespace

bool xscreensaver_lists(std::string_view file, std::string_view name) {
    const std::vector<Line> lines = lines_of(file);
    const auto first = list_line(file, lines);
    if (!first) return false;
    std::string value;
    for (std::size_t i = *first; i < lines.size(); ++i) {
        std::string_view text = file.substr(lines[i].begin, lines[i].end - lines[i].begin);
        if (i == *first) text = trimmed(text).substr(Resource.size());
        const bool more = continues(text);
        text = trimmed(text);
        // Removes the backslash, which is the last character only because the text was trimmed
        // first.
        if (more) text.remove_suffix(1);
        value += text;
        // Keeps words of joined lines apart: "foo \" followed by "--root" becomes "foo --root".
        value += ' ';
        if (!more) break;
    }
    std::size_t begin = 0;
    while (begin <= value.size()) {
        // The separator is the two characters '\' and 'n', not a line break, hence the step of 2
        // below. After the last piece that step puts begin past the size and ends the loop.
        std::size_t end = value.find("\\n", begin);
        if (end == std::string::npos) end = value.size();
        if (program_of(std::string_view(value).substr(begin, end - begin)) == name) return true;
        begin = end + 2;
    }
    return false;
}

std::optional<std::string> xscreensaver_with(std::string_view file, std::string_view command) {
    if (xscreensaver_lists(file, program_of(command))) return std::nullopt;
    const std::string entry = "\t\t\t\t" + std::string(command) + "\t\t    \\n";
    const std::vector<Line> lines = lines_of(file);
    const auto first = list_line(file, lines);
    std::string out;
    if (!first) {
        out = std::string(file);
        if (!out.empty() && out.back() != '\n') out += '\n';
        return out + std::string(Resource) + "\t\t\t\t\t\t\t      \\\n" + entry + "\n";
    }
    const Line& line = lines[*first];
    const std::string_view text = file.substr(line.begin, line.end - line.begin);
    // The offset is taken in the untrimmed line, so blanks before the name are kept in the output.
    const std::size_t at = text.find(Resource) + Resource.size();
    std::string_view rest = text.substr(at);
    const bool crlf = rest.ends_with('\r');
    if (crlf) rest.remove_suffix(1);
    const std::string_view eol = crlf ? "\r\n" : "\n";
    out = std::string(file.substr(0, line.begin));
    out += text.substr(0, at);
    out += "\t\t\t\t\t\t\t      \\";
    out += eol;
    const std::string_view kept = trimmed(rest);
    if (kept.empty()) { // the list was empty: ours ends it
        out += entry;
    } else if (kept == "\\") { // the entries follow on the next lines
        out += entry + "\\";
    } else { // the first entry stood beside the name: it moves below ours
        out += entry + "\\";
        out += eol;
        out += "\t\t\t\t";
        out += kept;
    }
    out += eol;
    // Skips the old '\n', since eol has been written already. A list line that ends the file
    // without one has nothing after it to copy.
    if (line.end < file.size()) out += file.substr(line.end + 1);
    return out;
}

} // namespace spirelle
