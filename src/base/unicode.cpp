/*
 * Converts text between UTF-8 and UTF-16 and mends broken UTF-8. Reading UTF-8 goes through
 * next_code_point, which checks one character and moves the index past it, so the loops that call
 * it never advance the index themselves. One lenient flag decides whether bad input ends a
 * conversion with nullopt or becomes the replacement character, and the public functions merely
 * fix that flag.
 */
#include "base/unicode.h"

namespace spirelle::unicode {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool is_surrogate(char32_t c) { return c >= 0xD800 && c < 0xE000; }

// The code point at utf8[i] (advancing i), or nullopt for an ill-formed
// sequence (i then advanced by one byte).
std::optional<char32_t> next_code_point(std::string_view utf8, std::size_t& i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // C0 and C1 could only begin overlong forms of ASCII, and F5 upwards would pass U+10FFFF. They
    // fail here together with stray continuation bytes.
    if (b >= 0xC2 && b < 0xF5) {
        const std::size_t len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t v = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        // The length test must come first, since the loop reads up to utf8[i + len - 1].
        bool ok = i + len <= utf8.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto t = static_cast<unsigned char>(utf8[i + k]);
            ok = (t & 0xC0) == 0x80;
            v = (v << 6) | (t & 0x3F);
        }
        // Two bytes need no test, as a lead of C2 or more already gives at least 0x80.
        const bool shortest = len == 2 || (len == 3 && v >= 0x800) || (len == 4 && v >= 0x10000);
        if (ok && shortest && v <= 0x10FFFF && !is_surrogate(v)) {
            i += len;
            return v;
        }
    }
    // Only one byte is skipped, so a good character after a broken one survives: E2 82 41 gives
    // two failures, then the letter A.
    ++i;
    return std::nullopt;
}

// U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give the pair
// D83D DE00.
void append_utf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

std::optional<std::u16string> to_utf16(std::string_view utf8, bool lenient) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = next_code_point(utf8, i);
        if (!c && !lenient) return std::nullopt;
        append_utf16(out, c.value_or(Replacement));
    }
    return out;
}

std::optional<std::string> to_utf8(std::u16string_view utf16, bool lenient) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (is_surrogate(c)) {
            if (!lenient) return std::nullopt;
            c = Replacement;
        }
        append_utf8(out, c);
    }
    return out;
}

} // namespace

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<std::u16string> utf8_to_utf16(std::string_view utf8) { return to_utf16(utf8, false); }
std::optional<std::string> utf16_to_utf8(std::u16string_view utf16) {
    return to_utf8(utf16, false);
}
// The dereference holds because the lenient path never returns nullopt.
std::u16string to_utf16_lenient(std::string_view utf8) { return *to_utf16(utf8, true); }
std::string to_utf8_lenient(std::u16string_view utf16) { return *to_utf8(utf16, true); }

std::string repair_utf8(std::string_view bytes, std::string_view stand_in) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t start = i;
        // This tests the optional, not the character, so a zero byte is kept.
        if (next_code_point(bytes, i))
            out.append(bytes.substr(start, i - start));
        else
            out.append(stand_in);
    }
    return out;
}

} // namespace spirelle::unicode
