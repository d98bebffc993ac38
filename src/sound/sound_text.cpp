#include "sound/sound_text.h"

#include <charconv>
#include <cmath>

#include "base/unicode.h"

namespace spirelle::sound_text {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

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

std::u16string to_utf16(std::string_view utf8) { return unicode::to_utf16_lenient(utf8); }

std::string to_utf8(std::u16string_view utf16) { return unicode::to_utf8_lenient(utf16); }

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
