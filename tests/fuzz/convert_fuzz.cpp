// The number conversions against their definitions, worked out here a plainer
// way: the syntax by a hand-written scan, the value by the C library's strtod,
// the roundings by nearbyint (ties to even) and floor, the texts by printf.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "settings/convert.h"

namespace {

using namespace spirelle;

bool digit(char c) { return c >= '0' && c <= '9'; }

// Blanks at either end, then: sign? (digits [. digits?] | . digits) ([eE] sign? digits)?
bool is_decimal(std::string_view t) {
    std::size_t i = 0;
    // Steps over a run of digits and returns how many there were, possibly none.
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && digit(t[i]))
            ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass but "." does
    // not.
    if (mantissa == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    // Anything left over refuses the text, such as the "x10" of "0x10".
    return i == t.size();
}

// The syntax is checked first because strtod alone would take hexadecimal, "inf" and "nan", or
// stop quietly at the first odd character. The copy supplies the NUL that strtod needs.
std::optional<double> decimal(std::string_view text) {
    const std::string t(fuzz::trim_blanks(text));
    if (!is_decimal(t)) return std::nullopt;
    const double v = std::strtod(t.c_str(), nullptr);
    if (std::isinf(v)) return std::nullopt; // beyond the double range
    return v;
}

// The range is checked before the cast, since converting a double that doesn't fit is undefined.
// Callers round first, so the cast drops no fraction.
template <typename Int> std::optional<Int> fits(double v) {
    if (std::isnan(v) || v < static_cast<double>(std::numeric_limits<Int>::min()) ||
        v > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(v);
}

// Rounding comes before the range check: for 16 bits "32767.4" fits as 32767, while "32767.5"
// rounds to 32768 and gives nothing.
template <typename Int> std::optional<Int> whole(std::string_view text) {
    const auto v = decimal(text);
    return v ? fits<Int>(std::nearbyint(*v)) : std::nullopt;
}

// Goes down, not towards zero: "-0.5" gives -1, and "32767.9" still fits.
std::optional<std::int16_t> floored(std::string_view text) {
    const auto v = decimal(text);
    return v ? fits<std::int16_t>(std::floor(*v)) : std::nullopt;
}

// Takes the digits and exponent from printf's scientific form, then places the point by hand.
std::string general(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    // Also true for -0, which so loses its sign.
    if (v == 0) return "0";
    // The fewest significant digits, up to 15, that read back as the value.
    char buf[64];
    // Precision counts the digits after the first, so this tries 1 to 15 digits. If none reads
    // back exactly, buf keeps the 15-digit form.
    for (int precision = 0; precision <= 14; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    std::string s = buf;
    std::string out = s[0] == '-' ? "-" : "";
    if (s[0] == '-') s.erase(0, 1);
    const std::size_t e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    // With a precision of 0 there is no point ("5e+00"), so the 'e' sits at index 1 and no digits
    // follow the first.
    std::string digits = s.substr(0, 1) + (e > 1 ? s.substr(2, e - 2) : "");
    // The first digit isn't zero, so at least one is left.
    digits.erase(digits.find_last_not_of('0') + 1);
    // 1e15 becomes "1E+15" and 0.000001 becomes "1E-06", while 0.00001 is still written out.
    if (exponent >= 15 || exponent < -5) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + exp;
    }
    // 0.05 has exponent -2, so one zero goes between the point and the 5.
    if (exponent < 0) return out + "0." + std::string(-exponent - 1, '0') + digits;
    const std::size_t whole_digits = static_cast<std::size_t>(exponent) + 1;
    // 1200 has the digits "12" and four whole places, so two zeros are added; 1234.5 falls through
    // and is split after four digits.
    if (digits.size() <= whole_digits)
        return out + digits + std::string(whole_digits - digits.size(), '0');
    return out + digits.substr(0, whole_digits) + "." + digits.substr(whole_digits);
}

// Both empty, or the same number (0 and -0 alike; NaN as NaN).
template <typename T> bool same(const std::optional<T>& a, const std::optional<T>& b) {
    if (!a || !b) return !a && !b;
    // Needed because NaN never equals itself.
    if constexpr (std::is_floating_point_v<T>)
        if (std::isnan(*a) || std::isnan(*b)) return std::isnan(*a) && std::isnan(*b);
    return *a == *b;
}

template <typename T> std::string shown(const std::optional<T>& v) {
    if (!v) return "none";
    char buf[64];
    // Seventeen digits tell any two different doubles apart.
    std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(*v));
    return buf;
}

void check_text(std::string_view text) {
    const std::string in = "text " + fuzz::shown(text) + ": ";
    const auto got = parse_decimal(text), want = decimal(text);
    fuzz::check(same(got, want), "parse_decimal reads the decimal number",
                in + shown(got) + ", not " + shown(want));
    fuzz::check(same(whole16(text), whole<std::int16_t>(text)), "whole16",
                in + shown(whole16(text)) + ", not " + shown(whole<std::int16_t>(text)));
    fuzz::check(same(whole32(text), whole<std::int32_t>(text)), "whole32",
                in + shown(whole32(text)) + ", not " + shown(whole<std::int32_t>(text)));
    fuzz::check(same(floor16(text), floored(text)), "floor16",
                in + shown(floor16(text)) + ", not " + shown(floored(text)));
}

void check_number(double v, std::int64_t n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    const std::string in = std::string("value ") + buf + ": ";
    fuzz::check(same(std::optional(round_half_even(v)), std::optional(std::nearbyint(v))),
                "round_half_even", in + shown(std::optional(round_half_even(v))));
    fuzz::check(same(round16(v), fits<std::int16_t>(std::nearbyint(v))), "round16",
                in + shown(round16(v)));

    const std::string text = general_text(v);
    fuzz::check(text == general(v), "general_text", in + text + ", not " + general(v));
    if (std::isfinite(v)) {
        // The text reads back as the value rounded to 15 significant digits.
        std::snprintf(buf, sizeof buf, "%.14e", v);
        fuzz::check(same(parse_decimal(text), decimal(buf)), "general_text reads back",
                    in + text + " reads " + shown(parse_decimal(text)));
    }

    // A number that isn't negative is expected with a blank in place of the sign: " 5", but "-5".
    std::snprintf(buf, sizeof buf, "%s%lld", n < 0 ? "" : " ", static_cast<long long>(n));
    fuzz::check(number_text(n) == buf, "number_text", number_text(n) + ", not " + buf);
    // Narrowing keeps the low bits, so any n gives a value in range: 65537 becomes 1.
    const auto n16 = static_cast<std::int16_t>(n);
    const auto n32 = static_cast<std::int32_t>(n);
    fuzz::check(whole16(number_text(n16)) == n16, "number_text reads back in 16 bits", buf);
    fuzz::check(whole32(number_text(n32)) == n32, "number_text reads back in 32 bits", buf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input has no closing NUL, so its length must go with it.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_text(text);
    // Numbers written as text get the numeric checks as well.
    if (const auto v = parse_decimal(text)) check_number(*v, 0);
    if (size >= 8) {
        double v;
        std::int64_t n;
        // The first eight bytes serve as both a double and an integer. As raw bits they can also
        // be NaN or an infinity, which text can't give; memcpy needs no alignment.
        std::memcpy(&v, data, 8);
        std::memcpy(&n, data, 8);
        check_number(v, n);
    }
    return 0;
}
