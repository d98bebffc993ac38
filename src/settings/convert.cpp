#include "settings/convert.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace spirelle {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim_blanks(std::string_view t) {
    while (!t.empty() && is_blank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && is_blank(t.back()))
        t.remove_suffix(1);
    return t;
}

template <typename Int> std::optional<Int> in_range(double v) {
    // Compare as doubles: both limits of 16 and 32 bits are exact in a double.
    if (!(v >= static_cast<double>(std::numeric_limits<Int>::min()) &&
          v <= static_cast<double>(std::numeric_limits<Int>::max())))
        return std::nullopt;
    return static_cast<Int>(v);
}

template <typename Int> std::optional<Int> whole(std::string_view text) {
    const auto v = parse_decimal(text);
    if (!v) return std::nullopt;
    return in_range<Int>(round_half_even(*v));
}

} // namespace

double round_half_even(double v) {
    if (!std::isfinite(v)) return v;
    const double down = std::floor(v);
    const double frac = v - down; // exact: v and floor(v) share their exponent range
    if (frac < 0.5) return down;
    if (frac > 0.5) return down + 1.0;
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

namespace {

// The number at the start of a text: an optional sign, digits with an
// optional point (a digit on at least one side: "5", "5.", ".5"), an optional
// exponent ("e" or "E", optional sign, digits; without digits it is no part
// of the number).
struct Scanned_Number {
    std::size_t length = 0; // 0: the text starts with no number
    bool negative = false;
    std::size_t mantissa_begin = 0, mantissa_end = 0, int_digits = 0;
    long long exponent = 0;
};

Scanned_Number scan_number(std::string_view t) {
    Scanned_Number n;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) n.negative = t[i++] == '-';
    n.mantissa_begin = i;
    std::size_t frac_digits = 0;
    while (i < t.size() && is_digit(t[i]))
        ++i, ++n.int_digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i]))
            ++i, ++frac_digits;
    }
    if (n.int_digits + frac_digits == 0) return n;
    n.mantissa_end = i;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        bool exp_negative = false;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) exp_negative = t[j++] == '-';
        const std::size_t exp_begin = j;
        long long exponent = 0;
        while (j < t.size() && is_digit(t[j])) {
            if (exponent < 100000)
                exponent = exponent * 10 + (t[j] - '0'); // saturates far beyond any double
            ++j;
        }
        if (j > exp_begin) {
            i = j;
            n.exponent = exp_negative ? -exponent : exponent;
        }
    }
    n.length = i;
    return n;
}

// The value of a scanned number; nullopt when it lies beyond the double
// range, 0 when it is too small for it.
std::optional<double> scanned_value(std::string_view t, const Scanned_Number& n) {
    // from_chars reads the validated text (without its sign) independently of
    // any locale and rounds correctly.
    const std::string_view body = t.substr(n.mantissa_begin, n.length - n.mantissa_begin);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too large, or so small that it underflows to zero: tell the two apart
        // by the decimal magnitude of the first significant digit.
        const std::string_view m = t.substr(n.mantissa_begin, n.mantissa_end - n.mantissa_begin);
        bool seen = false;
        long long position = static_cast<long long>(n.int_digits); // digits before the point
        for (char c : m) {
            if (c == '.') continue;
            if (c != '0') {
                seen = true;
                break;
            }
            --position;
        }
        if (seen && position + n.exponent > 0) return std::nullopt;
        value = 0.0;
    } else if (ec != std::errc{} || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return n.negative ? -value : value;
}

} // namespace

std::optional<double> parse_decimal(std::string_view text) {
    const std::string_view t = trim_blanks(text);
    const Scanned_Number n = scan_number(t);
    if (n.length == 0 || n.length != t.size()) return std::nullopt;
    return scanned_value(t, n);
}

double number_at_start(std::string_view text) {
    const Scanned_Number n = scan_number(text);
    if (n.length == 0) return 0.0;
    const auto v = scanned_value(text, n);
    if (!v)
        return n.negative ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
    return *v;
}

std::optional<std::int64_t> plain_integer(std::string_view text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || p != end) return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                   : std::numeric_limits<std::int64_t>::max();
    if (ec != std::errc()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> plain_whole_number(std::string_view text, std::int64_t min,
                                               std::int64_t max) {
    const auto v = plain_integer(text);
    if (!v || *v < min || *v > max) return std::nullopt;
    return v;
}

std::string whole_number_message(std::string_view option, std::int64_t min, std::int64_t max,
                                 std::string_view value) {
    return "--" + std::string(option) + " must be a whole number from " + std::to_string(min) +
           " to " + std::to_string(max) + ", not '" + std::string(value) + "'";
}

std::optional<Plain_Size> plain_size(std::string_view text, std::int32_t max_side) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = plain_whole_number(text.substr(0, x), 1, max_side);
    const auto h = plain_whole_number(text.substr(x + 1), 1, max_side);
    if (!w || !h) return std::nullopt;
    return Plain_Size{static_cast<std::int32_t>(*w), static_cast<std::int32_t>(*h)};
}

std::optional<std::int16_t> round16(double v) { return in_range<std::int16_t>(round_half_even(v)); }

std::optional<std::int16_t> whole16(std::string_view text) { return whole<std::int16_t>(text); }
std::optional<std::int32_t> whole32(std::string_view text) { return whole<std::int32_t>(text); }

std::optional<std::int16_t> floor16(std::string_view text) {
    const auto v = parse_decimal(text);
    if (!v) return std::nullopt;
    return in_range<std::int16_t>(std::floor(*v));
}

std::string number_text(std::int64_t value) {
    // Through the unsigned magnitude so that the most negative value is safe.
    const std::uint64_t magnitude = value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                              : static_cast<std::uint64_t>(value);
    std::array<char, 24> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude);
    (void)ec;
    std::string out(1, value < 0 ? '-' : ' ');
    out.append(digits.data(), end);
    return out;
}

// Plain notation for magnitudes from 1E-05 up to below 1E+15; outside that
// the exponent form "1.5E+20", "-2E-07" (at least two exponent digits).
std::string general_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
    if (value == 0.0) return "0"; // negative zero too

    // The fewest significant digits (up to 15) that read back as the value.
    std::array<char, 64> buf{};
    std::string_view sci;
    for (int precision = 0; precision < 15; ++precision) {
        const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                     std::chars_format::scientific, precision);
        sci = std::string_view(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
        double back = 0.0;
        std::from_chars(sci.data(), sci.data() + sci.size(), back);
        if (back == value) break;
    }

    // sci is "-d.dddde+XX": split it into sign, digits and exponent.
    const bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    const std::size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    const std::string_view exp_text = sci.substr(e_pos + 1);
    std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0),
                    exp_text.data() + exp_text.size(), exponent);

    std::string out = negative ? "-" : "";
    const int n = static_cast<int>(digits.size());
    if (exponent >= 15 || exponent < -5) {
        out += digits.front();
        if (n > 1) out += '.' + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        const int mag = exponent < 0 ? -exponent : exponent;
        if (mag < 10) out += '0';
        out += std::to_string(mag);
    } else if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (n <= exponent + 1) {
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + '.' +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

} // namespace spirelle
