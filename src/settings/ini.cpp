#include "settings/ini.h"

#include <optional>
#include <vector>

#include "seams/codepage.h"
#include "seams/files.h"

// The file is handled as code page 932 bytes throughout, so that lines the
// service does not touch keep their bytes exactly. Scanning steps over
// double-byte characters as a whole: their second byte may look like an
// ASCII letter, ']' or '\', and is never folded or taken for a delimiter.
namespace spirelle {

namespace {

constexpr std::size_t Read_Capacity = 255; // GetPrivateProfileStringA with a 256-byte buffer
constexpr std::size_t Name_Field = 128;    // the fixed field that section and key pass through

bool is_lead_byte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC);
}

// Length of the character at i: 2 for a lead byte followed by another byte.
std::size_t char_len(std::string_view s, std::size_t i) {
    return is_lead_byte(s[i]) && i + 1 < s.size() ? 2 : 1;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Blanks are single bytes below 0x40, so they are never the second byte of a
// double-byte character and trimming byte by byte is safe.
std::string_view trim(std::string_view t) {
    while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
    return t;
}

char fold_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names match without regard to the case of single-byte ASCII letters;
// double-byte characters must match byte for byte.
bool names_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t n = char_len(a, i);
        if (n != char_len(b, i)) return false;
        if (n == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
        } else if (fold_ascii(a[i]) != fold_ascii(b[i])) {
            return false;
        }
        i += n;
    }
    return true;
}

enum class Line_Kind { Other, Section, Key };

struct Line {
    std::size_t begin = 0; // first byte of the line
    std::size_t end = 0;   // end of its text, before the line break
    std::size_t next = 0;  // first byte after the line break
    Line_Kind kind = Line_Kind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed
    bool has_value = false; // the line holds '='
};

Line parse_line(std::string_view file, std::size_t begin, std::size_t end, std::size_t next) {
    Line line{begin, end, next, Line_Kind::Other, {}, {}, false};
    const std::string_view text = trim(file.substr(begin, end - begin));
    if (text.empty()) return line;
    if (text.front() == '[') {
        std::size_t i = 1;
        while (i < text.size() && text[i] != ']') i += char_len(text, i);
        line.kind = Line_Kind::Section;
        line.name = trim(text.substr(1, i - 1));
        return line;
    }
    line.kind = Line_Kind::Key;
    // '=' (0x3D) is never the second byte of a double-byte character.
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        line.name = text;
    } else {
        line.name = trim(text.substr(0, eq));
        line.value = trim(text.substr(eq + 1));
        line.has_value = true;
    }
    return line;
}

// Lines end at CR LF, LF or a lone CR.
std::vector<Line> split_lines(std::string_view file) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < file.size()) {
        std::size_t end = begin;
        while (end < file.size() && file[end] != '\r' && file[end] != '\n') ++end;
        std::size_t next = end;
        if (next < file.size() && file[next] == '\r') ++next;
        if (next < file.size() && file[next] == '\n' && (next == end || file[next - 1] == '\r')) ++next;
        lines.push_back(parse_line(file, begin, end, next));
        begin = next;
    }
    return lines;
}

// Index of the first section line with this name, or lines.size().
std::size_t find_section(const std::vector<Line>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line_Kind::Section && names_equal(lines[i].name, section)) return i;
    return lines.size();
}

// The key's line within the section starting at line s, or nullopt; also
// reports the last key line of the section (s itself when there is none).
struct Key_Search {
    std::optional<std::size_t> key;
    std::size_t last_in_section;
};

Key_Search find_key(const std::vector<Line>& lines, std::size_t s, std::string_view key) {
    Key_Search r{std::nullopt, s};
    for (std::size_t i = s + 1; i < lines.size() && lines[i].kind != Line_Kind::Section; ++i) {
        if (lines[i].kind != Line_Kind::Key) continue;
        r.last_in_section = i;
        if (!r.key && names_equal(lines[i].name, key)) r.key = i;
    }
    return r;
}

// One pair of matching enclosing quotes is not part of the value.
std::string_view strip_quotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The first max bytes, without a lone first half of a double-byte character.
std::string_view cut_bytes(std::string_view v, std::size_t max) {
    std::size_t i = 0;
    while (i < v.size()) {
        const std::size_t n = char_len(v, i);
        if (i + n > max) break;
        i += n;
    }
    return v.substr(0, i);
}

// A name as it leaves the fixed field: at most 128 characters.
std::string_view field_name(std::string_view utf8) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue; // continuation byte
        if (chars == Name_Field) return utf8.substr(0, i);
        ++chars;
    }
    return utf8;
}

bool holds_line_break(std::string_view t) { return t.find_first_of(std::string_view("\r\n\0", 3)) != t.npos; }

} // namespace

std::string Ini_Read(std::string_view section, std::string_view key, const std::string& file) {
    const auto sec = codepage::utf8_to_cp932(section);
    const auto k = codepage::utf8_to_cp932(key);
    if (!sec || !k) return {};
    const auto bytes = files::read_all(file);
    if (!bytes) return {};
    const std::vector<Line> lines = split_lines(*bytes);
    const std::size_t s = find_section(lines, trim(*sec));
    if (s == lines.size()) return {};
    const Key_Search found = find_key(lines, s, trim(*k));
    if (!found.key || !lines[*found.key].has_value) return {};
    const std::string_view value = cut_bytes(strip_quotes(lines[*found.key].value), Read_Capacity);
    return codepage::cp932_to_utf8(value).value_or(std::string{});
}

bool Ini_Write(std::string_view section, std::string_view key, std::string_view value, const std::string& file) {
    const std::string_view section_name = field_name(section);
    const std::string_view key_name = field_name(key);
    // A line break in a name or value would add lines of its own to the file.
    if (holds_line_break(section_name) || holds_line_break(key_name) || holds_line_break(value)) return false;
    const auto sec = codepage::utf8_to_cp932(section_name);
    const auto k = codepage::utf8_to_cp932(key_name);
    const auto v = codepage::utf8_to_cp932(value);
    if (!sec || !k || !v || trim(*k).empty() || k->find('=') != std::string::npos) return false;

    std::string bytes;
    if (files::exists(file)) {
        auto old = files::read_all(file);
        if (!old) return false; // never replace a file that could not be read
        bytes = std::move(*old);
    }
    const std::vector<Line> lines = split_lines(bytes);
    const std::string entry = std::string(trim(*k)) + "=" + std::string(trim(*v));

    const std::size_t s = find_section(lines, trim(*sec));
    if (s == lines.size()) {
        if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') bytes += "\r\n";
        bytes.append("[").append(trim(*sec)).append("]\r\n").append(entry).append("\r\n");
    } else {
        const Key_Search found = find_key(lines, s, trim(*k));
        if (found.key) {
            const Line& line = lines[*found.key];
            bytes.replace(line.begin, line.end - line.begin, entry);
        } else {
            const Line& after = lines[found.last_in_section];
            // The last line of the file may lack its line break.
            const std::string_view line_break = after.next == after.end ? "\r\n" : "";
            bytes.insert(after.next, std::string(line_break) + entry + "\r\n");
        }
    }
    return files::write_atomic(file, bytes);
}

} // namespace spirelle
