#include "settings/ini.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "seams/codepage.h"
#include "seams/files.h"
#include "base/unicode.h"

// The file is handled as bytes throughout, so that lines the service does not
// touch keep their bytes exactly. The file is code page 932 unless it starts
// with a byte-order mark of UTF-8 or UTF-16, which the system's service
// honours too.
// In code page 932, scanning steps over double-byte characters as a whole:
// their second byte may look like an ASCII letter, ']' or '\', and is never
// folded or taken for a delimiter. In UTF-8 no byte of a multi-byte character
// is ASCII, so byte steps are safe there.
namespace spirelle {

namespace {

constexpr std::size_t Read_Capacity = 255; // GetPrivateProfileStringA with a 256-byte buffer
constexpr std::size_t Name_Field = 128;    // the fixed field that section and key pass through
constexpr std::string_view Utf8_Mark = "\xEF\xBB\xBF";
constexpr std::string_view Undecodable =
    "\xE3\x83\xBB"; // U+30FB, code page 932's default character

// How the text of the file is held while we work on it: code page 932 bytes,
// or UTF-8 (after its byte-order mark) for a file in UTF-8 or UTF-16.
enum class Encoding { Cp932, Utf8 };

Encoding encoding_of(std::string_view text) {
    return text.substr(0, Utf8_Mark.size()) == Utf8_Mark ? Encoding::Utf8 : Encoding::Cp932;
}

// A file in UTF-16 (after its byte-order mark, either byte order) is worked
// on in UTF-8 and stored back in its own form, so that a write never mixes
// two encodings in one file.
enum class Storage { Bytes, Utf16le, Utf16be };

Storage storage_of(std::string_view file) {
    if (file.substr(0, 2) == "\xFF\xFE") return Storage::Utf16le;
    if (file.substr(0, 2) == "\xFE\xFF") return Storage::Utf16be;
    return Storage::Bytes;
}

// The UTF-16 file (byte-order mark included) as UTF-8 with its mark. What is
// not well-formed UTF-16 gives nullopt when the text must be kept whole (for
// a write), and U+FFFD when it is only read.
std::optional<std::string> utf16_to_utf8(std::string_view file, Storage order, bool lenient) {
    if (file.size() % 2 != 0 && !lenient) return std::nullopt;
    std::u16string units;
    for (std::size_t i = 2; i + 1 < file.size(); i += 2) {
        const auto a = static_cast<unsigned char>(file[i]),
                   b = static_cast<unsigned char>(file[i + 1]);
        units += static_cast<char16_t>(order == Storage::Utf16le ? (b << 8 | a) : (a << 8 | b));
    }
    auto text =
        lenient ? std::optional(unicode::to_utf8_lenient(units)) : unicode::utf16_to_utf8(units);
    if (!text) return std::nullopt;
    return std::string(Utf8_Mark) + *text;
}

// UTF-8 with its mark back to UTF-16 with the mark; nullopt when the text is
// not well-formed UTF-8.
std::optional<std::string> utf8_to_utf16(std::string_view text, Storage order) {
    const auto units = unicode::utf8_to_utf16(text.substr(std::min(Utf8_Mark.size(), text.size())));
    if (!units) return std::nullopt;
    std::string out;
    for (const char16_t u : u"\uFEFF" + *units) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += order == Storage::Utf16le ? lo : hi;
        out += order == Storage::Utf16le ? hi : lo;
    }
    return out;
}

// The file's text to work on, and back.
std::optional<std::string> text_of(std::string_view file, Storage storage, bool lenient) {
    if (storage == Storage::Bytes) return std::string(file);
    return utf16_to_utf8(file, storage, lenient);
}

std::optional<std::string> file_of(std::string_view text, Storage storage) {
    if (storage == Storage::Bytes) return std::string(text);
    return utf8_to_utf16(text, storage);
}

bool is_lead_byte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC);
}

// Length of the code page 932 character at i: 2 for a lead byte followed by
// another byte.
std::size_t char_len(std::string_view s, std::size_t i, Encoding enc = Encoding::Cp932) {
    return enc == Encoding::Cp932 && is_lead_byte(s[i]) && i + 1 < s.size() ? 2 : 1;
}

// A UTF-8 text in the file's encoding; nullopt when code page 932 cannot hold it.
std::optional<std::string> to_file(std::string_view utf8, Encoding enc) {
    if (enc == Encoding::Utf8) return std::string(utf8);
    return codepage::utf8_to_cp932(utf8);
}

// Code page 932 bytes in UTF-8. Bytes that form no character become the
// default character one by one, as the system's converter makes them, so
// that one stray byte does not cost the whole value.
std::string cp932_lenient(std::string_view bytes) {
    if (auto whole = codepage::cp932_to_utf8(bytes)) return *whole;
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = char_len(bytes, i);
        out += codepage::cp932_to_utf8(bytes.substr(i, n)).value_or(std::string(Undecodable));
        i += n;
    }
    return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Blanks are single bytes below 0x40, so they are never the second byte of a
// double-byte character and trimming byte by byte is safe.
std::string_view trim_front(std::string_view t) {
    while (!t.empty() && is_blank(t.front()))
        t.remove_prefix(1);
    return t;
}

std::string_view trim(std::string_view t) {
    t = trim_front(t);
    while (!t.empty() && is_blank(t.back()))
        t.remove_suffix(1);
    return t;
}

char fold_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names match without regard to the case of single-byte ASCII letters;
// double-byte characters must match byte for byte.
bool names_equal(std::string_view a, std::string_view b, Encoding enc) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t n = char_len(a, i, enc);
        if (n != char_len(b, i, enc)) return false;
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

Line parse_line(std::string_view file, std::size_t begin, std::size_t end, std::size_t next,
                Encoding enc) {
    Line line{begin, end, next, Line_Kind::Other, {}, {}, false};
    const std::string_view text = trim(file.substr(begin, end - begin));
    if (text.empty()) return line;
    if (text.front() == '[') {
        std::size_t i = 1;
        while (i < text.size() && text[i] != ']')
            i += char_len(text, i, enc);
        // Without its ']' the line is no section line (it reads as a key).
        if (i < text.size()) {
            line.kind = Line_Kind::Section;
            line.name = trim(text.substr(1, i - 1));
            return line;
        }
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

// Lines end at CR LF, LF or a lone CR. The first line is a stand-in header of the unnamed section
// that holds any keys in front of the first section line.
std::vector<Line> split_lines(std::string_view file, Encoding enc) {
    const std::size_t start = enc == Encoding::Utf8 ? Utf8_Mark.size() : 0;
    std::vector<Line> lines{Line{start, start, start, Line_Kind::Section, {}, {}, false}};
    std::size_t begin = start;
    while (begin < file.size()) {
        std::size_t end = begin;
        while (end < file.size() && file[end] != '\r' && file[end] != '\n')
            ++end;
        std::size_t next = end;
        if (next < file.size() && file[next] == '\r') ++next;
        if (next < file.size() && file[next] == '\n') ++next;
        lines.push_back(parse_line(file, begin, end, next, enc));
        begin = next;
    }
    return lines;
}

// Index of the first section line with this name, or lines.size().
std::size_t find_section(const std::vector<Line>& lines, std::string_view section, Encoding enc) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line_Kind::Section && names_equal(lines[i].name, section, enc))
            return i;
    return lines.size();
}

// The key's line within the section starting at line s, or nullopt; also
// reports the last key line of the section (s itself when there is none).
struct Key_Search {
    std::optional<std::size_t> key;
    std::size_t last_in_section;
};

Key_Search find_key(const std::vector<Line>& lines, std::size_t s, std::string_view key,
                    Encoding enc) {
    Key_Search r{std::nullopt, s};
    for (std::size_t i = s + 1; i < lines.size() && lines[i].kind != Line_Kind::Section; ++i) {
        if (lines[i].kind != Line_Kind::Key) continue;
        r.last_in_section = i;
        if (!r.key && names_equal(lines[i].name, key, enc)) r.key = i;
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

bool holds_line_break(std::string_view t) {
    return t.find_first_of(std::string_view("\r\n\0", 3)) != t.npos;
}

// The value as GetPrivateProfileStringA hands it over: in code page 932 and
// at most 255 bytes, cut in front of a double-byte character that would not
// fit whole. In UTF-8.
std::string value_text(std::string_view bytes, Encoding enc) {
    if (enc == Encoding::Cp932) return cp932_lenient(cut_bytes(bytes, Read_Capacity));
    if (const auto cp932 = codepage::utf8_to_cp932(bytes))
        return cp932_lenient(cut_bytes(*cp932, Read_Capacity));
    // Beyond code page 932: cut in front of the UTF-8 character that would not fit.
    std::size_t n = std::min(bytes.size(), Read_Capacity);
    if (n < bytes.size())
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
            --n;
    return std::string(bytes.substr(0, n));
}

} // namespace

std::string Ini_Read(std::string_view section, std::string_view key, const std::string& file) {
    const auto raw = files::read_all(file);
    if (!raw) return {};
    const auto bytes = text_of(*raw, storage_of(*raw), true);
    if (!bytes) return {};
    const Encoding enc = encoding_of(*bytes);
    const auto sec = to_file(section, enc);
    const auto k = to_file(key, enc);
    if (!sec || !k) return {};
    const std::vector<Line> lines = split_lines(*bytes, enc);
    const std::size_t s = find_section(lines, trim(*sec), enc);
    if (s == lines.size()) return {};
    const Key_Search found = find_key(lines, s, trim(*k), enc);
    if (!found.key || !lines[*found.key].has_value) return {};
    return value_text(strip_quotes(lines[*found.key].value), enc);
}

bool Ini_Write(std::string_view section, std::string_view key, std::string_view value,
               const std::string& file) {
    const std::string_view section_name = field_name(section);
    const std::string_view key_name = field_name(key);
    // A line break in a name or value would add lines of its own to the file.
    if (holds_line_break(section_name) || holds_line_break(key_name) || holds_line_break(value))
        return false;
    std::string bytes;
    Storage storage = Storage::Bytes;
    if (files::exists(file)) {
        const auto old = files::read_all(file);
        if (!old) return false; // never replace a file that could not be read
        storage = storage_of(*old);
        auto text = text_of(*old, storage, false);
        if (!text) return false; // nor one whose text we could not keep
        bytes = std::move(*text);
    }
    const Encoding enc = encoding_of(bytes);
    const auto sec = to_file(section_name, enc);
    const auto k = to_file(key_name, enc);
    const auto v = to_file(value, enc);
    // A key holding '=' would read back as another key.
    if (!sec || !k || !v || trim(*sec).empty() || trim(*k).empty() ||
        k->find('=') != std::string::npos)
        return false;
    const std::vector<Line> lines = split_lines(bytes, enc);
    // Names are matched without their blanks and are written so. A value
    // loses its leading blanks and keeps the trailing ones, as the system's
    // service does; readers trim both.
    const std::string new_value(trim_front(*v));

    const std::size_t s = find_section(lines, trim(*sec), enc);
    if (s == lines.size()) {
        if (bytes.size() > lines.front().begin && bytes.back() != '\n' && bytes.back() != '\r')
            bytes += "\r\n";
        bytes.append("[").append(trim(*sec)).append("]\r\n");
        bytes.append(trim(*k)).append("=").append(new_value).append("\r\n");
    } else {
        const Key_Search found = find_key(lines, s, trim(*k), enc);
        if (found.key) {
            // The key keeps the spelling it has in the file; only its own line
            // changes, and keeps its line break.
            const Line& line = lines[*found.key];
            const std::string entry = std::string(line.name) + "=" + new_value;
            bytes.replace(line.begin, line.end - line.begin, entry);
        } else {
            // The last line of the file may lack its line break.
            const Line& after = lines[found.last_in_section];
            std::string entry = after.next == after.end && &after != &lines.front() ? "\r\n" : "";
            entry.append(trim(*k)).append("=").append(new_value).append("\r\n");
            bytes.insert(after.next, entry);
        }
    }
    const auto stored = file_of(bytes, storage);
    return stored && files::write_atomic(file, *stored);
}

} // namespace spirelle
