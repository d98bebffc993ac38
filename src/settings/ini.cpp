#include "settings/ini.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "seams/codepage.h"
#include "seams/files.h"
#include "base/unicode.h"

// The file is handled as bytes throughout, so that lines the service does not
// touch keep their bytes exactly. The file is code page 932 unless it starts
// with a byte-order mark of UTF-8 or UTF-16 (which the system's service
// honours too) or is UTF-8 throughout, as the editors of today write it.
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

// How the text is read while we work on it: code page 932 bytes, or UTF-8
// (a file in UTF-8, or in UTF-16 held in UTF-8).
enum class Encoding { Cp932, Utf8 };

enum class Utf8_Form { Ascii, Beyond_Ascii, Ill_Formed };

// Whether the bytes are well-formed UTF-8 (no overlong form, no surrogate,
// nothing beyond U+10FFFF), and whether they hold a character beyond ASCII.
Utf8_Form utf8_form(std::string_view s) {
    bool beyond_ascii = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        beyond_ascii = true;
        std::size_t n = 0;
        unsigned char lo = 0x80, hi = 0xBF; // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return Utf8_Form::Ill_Formed;
        }
        if (i + n > s.size()) return Utf8_Form::Ill_Formed;
        const auto second = static_cast<unsigned char>(s[i + 1]);
        if (second < lo || second > hi) return Utf8_Form::Ill_Formed;
        for (std::size_t k = 2; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return Utf8_Form::Ill_Formed;
        i += n;
    }
    return beyond_ascii ? Utf8_Form::Beyond_Ascii : Utf8_Form::Ascii;
}

// A file that reads as UTF-8 without a byte-order mark.
bool reads_as_utf8(std::string_view s) { return utf8_form(s) == Utf8_Form::Beyond_Ascii; }

bool is_utf16(Ini_Encoding e) { return e == Ini_Encoding::Utf16le || e == Ini_Encoding::Utf16be; }
bool has_mark(Ini_Encoding e) { return e != Ini_Encoding::Cp932 && e != Ini_Encoding::Utf8; }
Encoding working(Ini_Encoding e) {
    return e == Ini_Encoding::Cp932 ? Encoding::Cp932 : Encoding::Utf8;
}
// Where the lines begin: behind the byte-order mark of the text worked on.
std::size_t text_start(Ini_Encoding e) { return has_mark(e) ? Utf8_Mark.size() : 0; }

// The UTF-16 file (byte-order mark included) as UTF-8 with its mark, decoded
// straight from the bytes. A unit that forms no character (a lone surrogate,
// a last odd byte) gives nullopt when the text must be kept whole (for a
// write), and "・" when it is only read.
std::optional<std::string> utf16_to_utf8(std::string_view file, Ini_Encoding order, bool lenient) {
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(file[i]),
                   b = static_cast<unsigned char>(file[i + 1]);
        return order == Ini_Encoding::Utf16le ? (b << 8 | a) : (a << 8 | b);
    };
    const auto is_high = [](char32_t u) { return u >= 0xD800 && u < 0xDC00; };
    const auto is_low = [](char32_t u) { return u >= 0xDC00 && u < 0xE000; };
    std::string out(Utf8_Mark);
    out.reserve(file.size() / 2 * 3 + Utf8_Mark.size());
    std::size_t i = 2;
    for (; i + 1 < file.size(); i += 2) {
        char32_t c = unit(i);
        if (is_high(c) && i + 3 < file.size() && is_low(unit(i + 2))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (is_high(c) || is_low(c)) {
            if (!lenient) return std::nullopt;
            out += Undecodable;
            continue;
        }
        unicode::append_utf8(out, c);
    }
    if (i < file.size()) {
        if (!lenient) return std::nullopt;
        out += Undecodable;
    }
    return out;
}

// UTF-8 with its mark back to UTF-16 with the mark; nullopt when the text is
// not well-formed UTF-8.
std::optional<std::string> utf8_to_utf16(std::string_view text, Ini_Encoding order) {
    const auto units = unicode::utf8_to_utf16(text.substr(std::min(Utf8_Mark.size(), text.size())));
    if (!units) return std::nullopt;
    std::string out;
    out.reserve(units->size() * 2 + 2);
    for (const char16_t u : u"\uFEFF" + *units) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += order == Ini_Encoding::Utf16le ? lo : hi;
        out += order == Ini_Encoding::Utf16le ? hi : lo;
    }
    return out;
}

// The file's text to work on: the bytes themselves (taken over, not copied),
// or a UTF-16 file's text in UTF-8, after which the UTF-16 bytes are gone.
struct Text {
    std::string bytes;
    Ini_Encoding encoding = Ini_Encoding::Cp932;
};

std::optional<Text> text_of(std::string file, bool lenient) {
    Text t;
    t.encoding = Ini_Encoding_Of(file);
    if (!is_utf16(t.encoding)) {
        t.bytes = std::move(file);
        return t;
    }
    auto utf8 = utf16_to_utf8(file, t.encoding, lenient);
    if (!utf8) return std::nullopt;
    t.bytes = std::move(*utf8);
    return t;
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
    if (enc == Encoding::Cp932) return codepage::utf8_to_cp932(utf8);
    // A byte of no character would turn a file without its mark into code page 932.
    if (utf8_form(utf8) == Utf8_Form::Ill_Formed) return std::nullopt;
    return std::string(utf8);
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

// How one line of text reads: a section line, a key line or neither.
Line parse_line(std::string_view text, Encoding enc) {
    Line line;
    text = trim(text);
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

// The bytes that can begin a line that matters; see Line_Walk::next.
using First_Bytes = std::array<bool, 256>;

// The lines of a text one after another, each read once; nothing is kept of
// the lines already passed. Lines end at CR LF, LF or a lone CR.
class Line_Walk {
  public:
    Line_Walk(std::string_view text, Ini_Encoding encoding)
        : text_(text), enc_(working(encoding)), pos_(std::min(text_start(encoding), text.size())) {}

    // The next line that holds anything: empty lines read as nothing, for
    // reads and writes alike, and are passed over. So are lines whose first
    // byte is none of the first bytes given: a read that knows which lines
    // can matter to it passes over the others without reading them as lines.
    // A line's first byte always begins a character, since neither CR nor LF
    // is ever the second byte of one.
    std::optional<Line> next(const First_Bytes* first_bytes = nullptr) {
        const std::size_t size = text_.size();
        for (;;) {
            while (pos_ < size && is_break(text_[pos_]))
                ++pos_;
            if (pos_ >= size) return std::nullopt;
            if (!first_bytes || (*first_bytes)[static_cast<unsigned char>(text_[pos_])]) break;
            while (pos_ < size && !is_break(text_[pos_]))
                ++pos_;
        }
        const std::size_t begin = pos_;
        std::size_t end = begin;
        while (end < size && !is_break(text_[end]))
            ++end;
        std::size_t next = end;
        if (next < size && text_[next] == '\r') ++next;
        if (next < size && text_[next] == '\n') ++next;
        pos_ = next;
        Line line = parse_line(text_.substr(begin, end - begin), enc_);
        line.begin = begin;
        line.end = end;
        line.next = next;
        return line;
    }

  private:
    static bool is_break(char c) { return c == '\r' || c == '\n'; }

    std::string_view text_;
    Encoding enc_;
    std::size_t pos_;
};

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
// fit whole, and ending at its first NUL as a read into a buffer does. In UTF-8.
std::string value_text(std::string_view bytes, Encoding enc) {
    bytes = bytes.substr(0, bytes.find('\0'));
    if (enc == Encoding::Cp932) return cp932_lenient(cut_bytes(bytes, Read_Capacity));
    const std::string utf8 = unicode::repair_utf8(bytes, Undecodable);
    // A text that code page 932 holds as itself is cut as the system cuts it;
    // one that it folds into other characters (U+301C into U+FF5E) would name
    // another file, and is kept as it stands.
    if (const auto cp932 = codepage::utf8_to_cp932(utf8); cp932 && cp932_lenient(*cp932) == utf8)
        return cp932_lenient(cut_bytes(*cp932, Read_Capacity));
    // Beyond code page 932: cut in front of the UTF-8 character that would not fit.
    std::size_t n = std::min(utf8.size(), Read_Capacity);
    if (n < utf8.size())
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
    return utf8.substr(0, n);
}

} // namespace

Ini_Encoding Ini_Encoding_Of(std::string_view file) {
    if (file.substr(0, 2) == "\xFF\xFE") return Ini_Encoding::Utf16le;
    if (file.substr(0, 2) == "\xFE\xFF") return Ini_Encoding::Utf16be;
    if (file.substr(0, Utf8_Mark.size()) == Utf8_Mark) return Ini_Encoding::Utf8_Mark;
    return reads_as_utf8(file) ? Ini_Encoding::Utf8 : Ini_Encoding::Cp932;
}

namespace {

// The names in the file's encoding, trimmed; nullopt for a name it cannot hold.
std::vector<std::optional<std::string>> names_in(std::span<const std::string_view> keys,
                                                 Encoding enc) {
    std::vector<std::optional<std::string>> out;
    out.reserve(keys.size());
    for (const std::string_view key : keys) {
        auto k = to_file(key, enc);
        if (k) k = std::string(trim(*k));
        out.push_back(std::move(k));
    }
    return out;
}

} // namespace

// The values of the keys of the section, read in one walk over the file's
// lines. Only the first section of that name counts, and in it the first
// line of each key; the walk ends once it has left that section or found
// every key.

std::vector<std::string> Ini_Read_Keys(std::string_view section,
                                       std::span<const std::string_view> keys,
                                       const std::string& file) {
    std::vector<std::string> values(keys.size());
    auto raw = files::read_all(file);
    if (!raw) return values;
    auto text = text_of(std::move(*raw), true);
    if (!text) return values;
    const Encoding enc = working(text->encoding);
    const auto sec = to_file(section, enc);
    if (!sec) return values;
    const std::vector<std::optional<std::string>> wanted = names_in(keys, enc);
    std::vector<bool> found(keys.size(), false);
    std::size_t missing = keys.size();

    // Only section lines and the lines of the keys asked for matter here:
    // a line can be one only when it starts with a blank, '[' or the first
    // byte of such a key, in either case of an ASCII letter.
    First_Bytes first_bytes{};
    for (const char c : {' ', '\t', '['})
        first_bytes[static_cast<unsigned char>(c)] = true;
    for (const auto& k : wanted) {
        if (!k) continue;
        const char c = k->empty() ? '=' : k->front(); // an empty name stands in front of '='
        first_bytes[static_cast<unsigned char>(c)] = true;
        first_bytes[static_cast<unsigned char>(fold_ascii(c))] = true;
        if (c >= 'A' && c <= 'Z') first_bytes[static_cast<unsigned char>(c - 'A' + 'a')] = true;
    }

    // Keys in front of the first section line belong to the unnamed section.
    bool inside = trim(*sec).empty();
    Line_Walk walk(text->bytes, text->encoding);
    while (missing > 0) {
        const auto line = walk.next(&first_bytes);
        if (!line) break;
        if (line->kind == Line_Kind::Section) {
            if (inside) break;
            inside = names_equal(line->name, trim(*sec), enc);
        } else if (inside && line->kind == Line_Kind::Key) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                // Lengths first: most lines are no key that is asked for.
                if (found[i] || !wanted[i] || wanted[i]->size() != line->name.size() ||
                    !names_equal(line->name, *wanted[i], enc))
                    continue;
                found[i] = true;
                --missing;
                if (line->has_value) values[i] = value_text(strip_quotes(line->value), enc);
            }
        }
    }
    return values;
}

Ini_Survey Ini_Survey_Keys(std::string_view section, std::span<const std::string_view> keys,
                           const std::string& file) {
    Ini_Survey survey;
    auto raw = files::read_all(file);
    if (!raw) return survey;
    auto text = text_of(std::move(*raw), true);
    if (!text) return survey;
    survey.readable = true;
    survey.encoding = text->encoding;
    const Encoding enc = working(text->encoding);
    const auto sec = to_file(section, enc);
    const std::vector<std::optional<std::string>> wanted = names_in(keys, enc);
    bool inside = sec && trim(*sec).empty();
    Line_Walk walk(text->bytes, text->encoding);
    while (const auto line = walk.next()) {
        if (line->kind == Line_Kind::Section) {
            inside = sec && names_equal(line->name, trim(*sec), enc);
            continue;
        }
        if (line->kind != Line_Kind::Key) continue;
        if (line->has_value) ++survey.value_lines;
        for (const auto& k : wanted)
            if (k && names_equal(line->name, *k, enc))
                (inside ? survey.keys_found : survey.keys_elsewhere) = true;
        if (survey.keys_found) return survey; // the file is read as it should be
    }
    // The keys as the other of the two encodings spells them, anywhere in
    // the bytes: a file of the other encoding that one stray byte turned.
    if (!survey.keys_found) {
        const Encoding other = enc == Encoding::Cp932 ? Encoding::Utf8 : Encoding::Cp932;
        for (const auto& k : names_in(keys, other))
            if (k && !k->empty() && text->bytes.find(*k) != std::string::npos)
                survey.keys_in_other = true;
    }
    return survey;
}

namespace {

// Where a write goes, from one walk over the file's lines.
struct Write_Place {
    bool section_found = false;
    std::optional<Line> key;         // the key's line in the section
    std::size_t insert_at = 0;       // behind the section's last key line (or its section line)
    bool insert_needs_break = false; // that line is the last one and has no line break
};

Write_Place find_write_place(std::string_view text, Ini_Encoding encoding, std::string_view section,
                             std::string_view key) {
    const Encoding enc = working(encoding);
    Write_Place p;
    Line_Walk walk(text, encoding);
    bool inside = false;
    while (const auto line = walk.next()) {
        if (line->kind == Line_Kind::Section) {
            if (inside) break;
            if (names_equal(line->name, section, enc)) {
                inside = p.section_found = true;
                p.insert_at = line->next;
                p.insert_needs_break = line->next == line->end;
            }
        } else if (inside && line->kind == Line_Kind::Key) {
            if (!p.key && names_equal(line->name, key, enc)) p.key = line;
            p.insert_at = line->next;
            p.insert_needs_break = line->next == line->end;
        }
    }
    return p;
}

// True when the line reads as a key line of exactly this name whose value
// reads back as the UTF-8 value with its blanks at either end left off.
bool reads_back(std::string_view line_text, std::string_view name, std::string_view value,
                Encoding enc) {
    const Line line = parse_line(line_text, enc);
    return line.kind == Line_Kind::Key && line.name == name && line.has_value &&
           value_text(strip_quotes(line.value), enc) == trim(value);
}

} // namespace

std::string Ini_Read(std::string_view section, std::string_view key, const std::string& file) {
    return Ini_Read_Keys(section, std::span(&key, 1), file).front();
}

std::optional<Ini_Text> Ini_Text::of_file(std::optional<std::string> bytes) {
    if (!bytes) return Ini_Text({}, Ini_Encoding::Cp932);
    auto t = text_of(std::move(*bytes), false);
    if (!t) return std::nullopt;
    return Ini_Text(std::move(t->bytes), t->encoding);
}

Ini_Text::Written Ini_Text::write(std::string_view section, std::string_view key,
                                  std::string_view value) {
    const std::string_view section_name = field_name(section);
    const std::string_view key_name = field_name(key);
    // A line break in a name or value would add lines of its own to the file.
    if (holds_line_break(section_name) || holds_line_break(key_name) || holds_line_break(value))
        return Written::Refused;
    const Encoding enc = working(encoding_);
    const auto sec_bytes = to_file(section_name, enc);
    const auto key_bytes = to_file(key_name, enc);
    const auto v = to_file(value, enc);
    if (!sec_bytes || !key_bytes || !v)
        return enc == Encoding::Cp932 ? Written::Not_In_Encoding : Written::Refused;
    const std::string_view sec = trim(*sec_bytes), k = trim(*key_bytes);
    // '=' in a key would read back as another key; a key line starting with
    // '[' can read as a section line, one starting with ';' as a comment.
    if (sec.empty() || k.empty() || k.find('=') != k.npos || k.front() == '[' || k.front() == ';')
        return Written::Refused;
    // Names are matched without their blanks and are written so. A value
    // loses its leading blanks and keeps the trailing ones, as the system's
    // service does; readers trim both.
    const std::string new_value(trim_front(*v));
    std::string header = "[";
    header.append(sec).append("]");
    const Write_Place place = find_write_place(text_, encoding_, sec, k);
    // The key keeps the spelling it has in the file.
    const std::string entry = std::string(place.key ? place.key->name : k) + "=" + new_value;
    // The line written must read back as written, and a section line made
    // must read as that section, or other lines would read differently. In
    // code page 932 a value may be held, yet cut at 255 bytes where UTF-8
    // would keep it whole: either way this encoding cannot hold it.
    if (!reads_back(entry, place.key ? place.key->name : k, value, enc))
        return enc == Encoding::Cp932 && Ini_Can_Hold_Value(trim(value)) ? Written::Not_In_Encoding
                                                                         : Written::Refused;
    if (!place.section_found) {
        const Line h = parse_line(header, enc);
        if (h.kind != Line_Kind::Section || h.name != sec) return Written::Refused;
    }

    // What changes, so that it can be put back: the bytes from at on, of
    // which added are new, stood as removed before.
    std::size_t at = 0, added = 0;
    std::string removed;
    if (!place.section_found) {
        at = text_.size();
        if (text_.size() > text_start(encoding_) && text_.back() != '\n' && text_.back() != '\r')
            text_ += "\r\n";
        text_.append(header).append("\r\n").append(entry).append("\r\n");
        added = text_.size() - at;
    } else if (place.key) {
        // Only the key's own line changes, and keeps its line break.
        at = place.key->begin;
        removed = text_.substr(at, place.key->end - at);
        text_.replace(at, removed.size(), entry);
        added = entry.size();
    } else {
        // The last line of the file may lack its line break.
        std::string lines = place.insert_needs_break ? "\r\n" : "";
        lines.append(entry).append("\r\n");
        at = place.insert_at;
        text_.insert(at, lines);
        added = lines.size();
    }
    // Bytes of code page 932 that happen to make the whole file UTF-8 would
    // change how every line of it reads.
    if (encoding_ == Ini_Encoding::Cp932 && reads_as_utf8(text_)) {
        text_.replace(at, added, removed);
        return Written::Not_In_Encoding;
    }
    return Written::Done;
}

bool Ini_Text::to_utf8() {
    if (encoding_ != Ini_Encoding::Cp932) return false;
    auto utf8 = codepage::cp932_to_utf8(text_);
    if (!utf8) return false;
    text_ = std::string(Utf8_Mark) + *utf8;
    encoding_ = Ini_Encoding::Utf8_Mark;
    return true;
}

std::optional<std::string> Ini_Text::file_bytes() const {
    if (is_utf16(encoding_)) return utf8_to_utf16(text_, encoding_);
    return text_;
}

bool Ini_Write(std::string_view section, std::string_view key, std::string_view value,
               const std::string& file) {
    std::optional<std::string> old;
    if (files::exists(file)) {
        old = files::read_all(file);
        if (!old) return false; // never replace a file that could not be read
    }
    auto text = Ini_Text::of_file(std::move(old));
    if (!text || text->write(section, key, value) != Ini_Text::Written::Done) return false;
    const auto stored = text->file_bytes();
    return stored && files::write_atomic(file, *stored);
}

bool Ini_Can_Hold_Value(std::string_view value) {
    if (holds_line_break(value) || trim(value) != value) return false;
    for (const Encoding enc : {Encoding::Cp932, Encoding::Utf8}) {
        const auto v = to_file(value, enc);
        if (v && reads_back("k=" + *v, "k", value, enc)) return true;
    }
    return false;
}

} // namespace spirelle
