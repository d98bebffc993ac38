#include "sound/sound_text.h"

#include <charconv>
#include <cmath>

namespace spirelle::sound_text {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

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

// Length of the number at the start of s (after any blanks were skipped by
// the caller): sign, digits, fraction, exponent. 0 when no digit is there.
std::size_t number_length(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t exp_start = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            ++j;
        if (j > exp_start) i = j;
    }
    return i;
}

// s is a number as number_length found it; from_chars takes no '+' sign.
double parse(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) return s.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    return ptr == s.data() ? 0.0 : value;
}

} // namespace

std::u16string to_utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = Replacement;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b < 0xF5) {
            len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            char32_t v = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            bool ok = i + len <= utf8.size();
            for (std::size_t k = 1; ok && k < len; ++k) {
                const auto t = static_cast<unsigned char>(utf8[i + k]);
                ok = (t & 0xC0) == 0x80;
                v = (v << 6) | (t & 0x3F);
            }
            const bool shortest =
                (len == 2) || (len == 3 && v >= 0x800) || (len == 4 && v >= 0x10000);
            if (ok && shortest && v <= 0x10FFFF && !(v >= 0xD800 && v < 0xE000)) {
                c = v;
            } else {
                len = 1;
            }
        }
        i += len;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string to_utf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = Replacement;
        }
        append_utf8(out, c);
    }
    return out;
}

std::string before_nul(std::span<const char16_t> buffer) {
    std::size_t n = 0;
    while (n < buffer.size() && buffer[n] != u'\0')
        ++n;
    return to_utf8(std::u16string_view(buffer.data(), n));
}

bool starts_with_word(std::span<const char16_t> buffer, std::u16string_view word) {
    constexpr std::size_t Compared = 7;
    if (buffer.size() < Compared || word.size() != Compared) return false;
    return std::u16string_view(buffer.data(), Compared) == word;
}

bool has_err(std::string_view text) {
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
        auto up = [&](std::size_t k) {
            const char c = text[i + k];
            return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        };
        if (up(0) == 'E' && up(1) == 'R' && up(2) == 'R') return true;
    }
    return false;
}

double leading_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    const std::string_view rest = text.substr(i);
    const std::size_t n = number_length(rest);
    return n == 0 ? 0.0 : parse(rest.substr(0, n));
}

std::optional<double> whole_number(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    const std::string_view core = text.substr(begin, end - begin);
    const std::size_t n = number_length(core);
    if (n == 0 || n != core.size()) return std::nullopt;
    return parse(core);
}

std::optional<std::int16_t> to_int16(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double r = std::nearbyint(value); // default rounding: nearest, ties to even
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return static_cast<std::int16_t>(r);
}

std::string upper_extension(std::string_view file) {
    std::size_t start = file.size();
    for (int chars = 0; chars < 3 && start > 0; ++chars) {
        --start;
        while (start > 0 && (static_cast<unsigned char>(file[start]) & 0xC0) == 0x80)
            --start;
    }
    std::string t(file.substr(start));
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return t;
}

} // namespace spirelle::sound_text
