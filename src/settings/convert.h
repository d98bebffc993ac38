#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text <-> number conversions shared by the settings store, the dialog and
// start-up. All texts are UTF-8.
namespace spirelle {

// Round to nearest, ties to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double round_half_even(double v);

// Rounded to nearest, ties to even, into 16 bits; nullopt when it does not fit
// (NaN and infinities included).
std::optional<std::int16_t> round16(double v);

// Reads a plain decimal number: blanks (spaces, tabs) at either end ignored,
// then an optional sign, digits with an optional point (a digit on at least one
// side: "5", "5.", ".5"), an optional exponent ("e" or "E", optional sign,
// digits). Anything else gives nullopt: no thousands separators, no other
// decimal sign, no hexadecimal, no "inf". A value beyond the double range gives
// nullopt; one too small for it reads as 0.
std::optional<double> parse_decimal(std::string_view text);

// The number a text starts with (no blank skipped): an optional sign, digits
// with an optional point and fraction, an optional exponent (taken only with
// its digits); 0 when the text starts with no digit. A value beyond the double
// range gives the infinity of its sign; one too small for it reads as 0.
double number_at_start(std::string_view text);

// A whole number of a command line: an optional '-' and decimal digits,
// nothing else (nullopt for any other text). One beyond 64 bits reads as the
// nearest 64-bit end.
std::optional<std::int64_t> plain_integer(std::string_view text);

// plain_integer within min to max; nullopt outside.
std::optional<std::int64_t> plain_whole_number(std::string_view text, std::int64_t min,
                                               std::int64_t max);

// What a command line says of a number outside its range or not one:
// "--frames must be a whole number from 0 to 100000000, not 'x'".
std::string whole_number_message(std::string_view option, std::int64_t min, std::int64_t max,
                                 std::string_view value);

// A size of a command line, "WxH" (or "WXH"): two plain whole numbers from 1
// to max_side; nullopt for any other text.
struct Plain_Size {
    std::int32_t width = 0, height = 0;
};
std::optional<Plain_Size> plain_size(std::string_view text, std::int32_t max_side);

// Whole-number conversion: parse_decimal, ties-to-even rounding, range check.
std::optional<std::int16_t> whole16(std::string_view text);
std::optional<std::int32_t> whole32(std::string_view text);

// Rounded-down conversion: parse_decimal, floor, 16-bit range check.
std::optional<std::int16_t> floor16(std::string_view text);

// Number text: one blank before a zero or positive value, '-' before a
// negative one (" 0", " 16777215", "-5").
std::string number_text(std::int64_t value);

// General text form of a double: shortest decimal form with at most 15
// significant digits, no trailing zeros, no decimal point for whole numbers
// ("3", "-3", "0", "2.5", "0.1"). Magnitudes from 1E-05 up to below 1E+15 are
// written out; others take an exponent of at least two digits ("1E+15",
// "-1.5E+20", "1.25E-07"). Negative zero is "0"; NaN and infinities give
// "NaN", "Inf" and "-Inf".
std::string general_text(double value);

} // namespace spirelle
