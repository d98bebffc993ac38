#include "settings/convert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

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

// Exact decimal <-> binary conversions over plain big integers, so that every
// build (whatever its C++ library offers) reads and writes numbers alike, and
// no locale can change the decimal sign. Texts of numbers are short; the cost
// of the exact arithmetic does not matter.
class Big {
  public:
    explicit Big(std::uint32_t v = 0) {
        if (v) limbs_.push_back(v);
    }
    bool zero() const { return limbs_.empty(); }
    int bits() const {
        if (limbs_.empty()) return 0;
        return static_cast<int>(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
    }
    void mul_add(std::uint32_t m, std::uint32_t add = 0) {
        std::uint64_t carry = add;
        for (std::uint32_t& l : limbs_) {
            const std::uint64_t v = std::uint64_t{l} * m + carry;
            l = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    // Times base^n, for base 5 or 10, in the largest steps that fit 32 bits.
    void mul_pow(std::uint32_t base, long long n) {
        const int step = base == 5 ? 13 : 9;
        std::uint32_t chunk = 1;
        for (int i = 0; i < step; ++i)
            chunk *= base;
        for (; n >= step; n -= step)
            mul_add(chunk);
        for (; n > 0; --n)
            mul_add(base);
    }
    Big shifted(int n) const { // n >= 0
        Big out;
        if (zero()) return out;
        const std::size_t whole = static_cast<std::size_t>(n / 32);
        const int part = n % 32;
        out.limbs_.assign(whole, 0);
        std::uint32_t carry = 0;
        for (const std::uint32_t l : limbs_) {
            out.limbs_.push_back(part ? (l << part) | carry : l);
            carry = part ? l >> (32 - part) : 0;
        }
        if (carry) out.limbs_.push_back(carry);
        return out;
    }
    friend int compare(const Big& a, const Big& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }
    void subtract(const Big& b) { // *this >= b
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t v =
                std::int64_t{limbs_[i]} - borrow - (i < b.limbs_.size() ? b.limbs_[i] : 0);
            borrow = v < 0;
            if (v < 0) v += std::int64_t{1} << 32;
            limbs_[i] = static_cast<std::uint32_t>(v);
        }
        trim();
    }
    // Divides by d (not 0), giving the remainder.
    std::uint32_t divide(std::uint32_t d) {
        std::uint64_t rem = 0;
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            const std::uint64_t v = (rem << 32) | limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(v / d);
            rem = v % d;
        }
        trim();
        return static_cast<std::uint32_t>(rem);
    }
    std::string decimal() const {
        Big n = *this;
        std::string out;
        while (!n.zero()) {
            std::uint32_t chunk = n.divide(1000000000u);
            for (int i = 0; i < 9; ++i, chunk /= 10)
                out += static_cast<char>('0' + chunk % 10);
        }
        while (out.size() > 1 && out.back() == '0') // the zeros in front of the first chunk
            out.pop_back();
        std::reverse(out.begin(), out.end());
        return out.empty() ? "0" : out;
    }

  private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
    }
    std::vector<std::uint32_t> limbs_;
};

// Halfway points between doubles have at most 767 significant digits: digits
// beyond this many count only as "something more".
constexpr std::size_t Max_Digits = 800;

// The double nearest to digits x 10^exp10 (ties to even), digits being decimal
// digits without a leading zero; nullopt when it rounds beyond the double range,
// 0 when it rounds to nothing.
std::optional<double> nearest_double(std::string_view digits, long long exp10) {
    std::string kept(digits.substr(0, Max_Digits));
    if (digits.size() > Max_Digits) {
        exp10 += static_cast<long long>(digits.size() - Max_Digits) - 1;
        kept += digits.find_first_not_of('0', Max_Digits) == std::string_view::npos ? '0' : '1';
    }
    while (kept.size() > 1 && kept.back() == '0') {
        kept.pop_back();
        ++exp10;
    }
    if (kept.empty() || kept == "0") return 0.0;
    const long long lead = static_cast<long long>(kept.size()) - 1 + exp10; // of the first digit
    if (lead > 309) return std::nullopt;
    if (lead < -325) return 0.0; // below half the smallest double
    // Up to 15 digits times a power of ten up to 10^22: both are exact
    // doubles, so one multiplication or division rounds the value correctly.
    if (kept.size() <= 15 && exp10 >= -22 && exp10 <= 22) {
        static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        std::int64_t whole = 0;
        for (const char c : kept)
            whole = whole * 10 + (c - '0');
        const double d = static_cast<double>(whole);
        return exp10 >= 0 ? d * Powers[exp10] : d / Powers[-exp10];
    }
    Big a, b(1);
    for (const char c : kept)
        a.mul_add(10, static_cast<std::uint32_t>(c - '0'));
    if (exp10 > 0) a.mul_pow(10, exp10);
    if (exp10 < 0) b.mul_pow(10, -exp10);
    // The binary exponent e of the value: 2^e <= a/b < 2^(e+1).
    int e = a.bits() - b.bits();
    if (e >= 0 ? compare(a, b.shifted(e)) < 0 : compare(a.shifted(-e), b) < 0) --e;
    // Units of the last place: 53 bits, fewer below the normal range.
    const int unit = std::max(e - 52, -1074);
    Big n = unit < 0 ? a.shifted(-unit) : a;
    const Big d = unit > 0 ? b.shifted(unit) : b;
    std::uint64_t q = 0;
    for (int bit = 53; bit >= 0; --bit) {
        const Big part = d.shifted(bit);
        if (compare(n, part) >= 0) {
            n.subtract(part);
            q |= std::uint64_t{1} << bit;
        }
    }
    const int half = compare(n.shifted(1), d);
    if (half > 0 || (half == 0 && (q & 1))) ++q;
    const double v = std::ldexp(static_cast<double>(q), unit);
    if (std::isinf(v)) return std::nullopt;
    return v;
}

// The exact decimal digits of a finite positive double (no trailing zero) and
// the power of ten of the first one.
struct Exact_Decimal {
    std::string digits;
    int exponent = 0;
};

Exact_Decimal exact_decimal(double v) {
    int binary = 0;
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(v, &binary), 53));
    binary -= 53;
    Big m(static_cast<std::uint32_t>(mantissa >> 32));
    m = m.shifted(32);
    m.mul_add(1, static_cast<std::uint32_t>(mantissa));
    int exp10 = 0;
    if (binary >= 0) {
        m = m.shifted(binary);
    } else {
        m.mul_pow(5, -binary); // m / 2^k = m * 5^k / 10^k
        exp10 = binary;
    }
    Exact_Decimal out{m.decimal(), 0};
    out.exponent = static_cast<int>(out.digits.size()) - 1 + exp10;
    while (out.digits.size() > 1 && out.digits.back() == '0')
        out.digits.pop_back();
    return out;
}

// The digits rounded to `count` significant ones (ties to even), as printf's
// "%.*e" gives them, and the power of ten of the first.
Exact_Decimal rounded(const Exact_Decimal& x, std::size_t count) {
    Exact_Decimal out{x.digits.substr(0, count), x.exponent};
    if (out.digits.size() < count) out.digits.append(count - out.digits.size(), '0');
    if (x.digits.size() <= count) return out;
    const char next = x.digits[count];
    const bool more = x.digits.find_first_not_of('0', count + 1) != std::string::npos;
    const bool up = next > '5' || (next == '5' && (more || ((out.digits.back() - '0') % 2 == 1)));
    if (!up) return out;
    std::size_t i = count;
    while (i > 0 && out.digits[i - 1] == '9')
        out.digits[--i] = '0';
    if (i == 0) {
        out.digits.insert(out.digits.begin(), '1');
        out.digits.pop_back();
        ++out.exponent;
    } else {
        ++out.digits[i - 1];
    }
    return out;
}

// The value of a scanned number; nullopt when it lies beyond the double
// range, 0 when it is too small for it.
std::optional<double> scanned_value(std::string_view t, const Scanned_Number& n) {
    const std::string_view m = t.substr(n.mantissa_begin, n.mantissa_end - n.mantissa_begin);
    std::string digits;
    long long exp10 = n.exponent;
    for (const char c : m) {
        if (c == '.') continue;
        if (digits.empty() && c == '0') continue;
        digits += c;
    }
    // Digits after the point lower the power of ten.
    const std::size_t point = m.find('.');
    if (point != std::string_view::npos) exp10 -= static_cast<long long>(m.size() - point - 1);
    const auto value = nearest_double(digits, exp10);
    if (!value) return std::nullopt;
    return n.negative ? -*value : *value;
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
    const bool negative = value < 0;
    const double magnitude = negative ? -value : value;
    const Exact_Decimal exact = exact_decimal(magnitude);
    Exact_Decimal shown;
    for (std::size_t count = 1; count <= 15; ++count) {
        shown = rounded(exact, count);
        const auto back = nearest_double(
            shown.digits, shown.exponent - static_cast<long long>(shown.digits.size()) + 1);
        if (back && *back == magnitude) break;
    }
    std::string digits = shown.digits;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = shown.exponent;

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
