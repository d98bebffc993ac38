/*
 * Checks the conversions between settings text and numbers against tables of inputs and exact
 * results. Text that is no plain decimal, or whose rounded value does not fit the target width,
 * must give an empty optional rather than a clamped number. The writers are held to exact strings,
 * and one test feeds written numbers back through the reader, so the two directions have to stay
 * compatible. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "settings/convert.h"

namespace spirelle {
namespace {

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    // The last row is 2^52 + 1, where neighbouring doubles lie 1 apart: rounding by adding 0.5 and
    // taking the floor would give 4503599627370498 there. The -0.5 row does not pin the sign of
    // the zero, since -0.0 == 0.0 in the comparison.
    const struct {
        double in, out;
    } cases[] = {{2.5, 2},
                 {3.5, 4},
                 {-2.5, -2},
                 {-3.5, -4},
                 {0.5, 0},
                 {-0.5, -0},
                 {1.5, 2},
                 {2.4999999999999996, 2},
                 {2.5000000000000004, 3},
                 {-2.7, -3},
                 {7, 7},
                 {4503599627370497.0, 4503599627370497.0}};
    for (const auto& c : cases)
        EXPECT_EQ(round_half_even(c.in), c.out) << c.in;
}

// A value too small for a double is accepted as 0 (1e-400), while one too large is rejected (1e400
// in the next test).
TEST(ParseDecimal, AcceptsPlainDecimalsWithBlanksAround) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"0", 0},         {" 16777215", 16777215},
                 {"-5", -5},       {"+7", 7},
                 {"\t2.5 ", 2.5},  {"5.", 5},
                 {".5", 0.5},      {"1e3", 1000},
                 {"2.5E-1", 0.25}, {"-1E+2", -100},
                 {"0.1", 0.1},     {"1e-400", 0},
                 {"007", 7}};
    for (const auto& c : cases) {
        const auto v = parse_decimal(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
}

// A bare strtod would take "inf", "nan" and "0x10", and would stop quietly after the 1 in "1a" or
// "1,000", so the parser has to be stricter than that.
TEST(ParseDecimal, RejectsEverythingElse) {
    for (const char* text :
         {"", " ", "abc", "1a", "1 2", "- 1", "1e", "1e+", ".", "+", "0x10", "1,000", "1e400",
          "inf", "nan", "--1", "1..2", "&H10", "\xef\xbc\x91" /* full-width 1 */})
        EXPECT_FALSE(parse_decimal(text).has_value()) << text;
}

// The range is judged after rounding: 2147483647.5 is a tie that goes to the even 2147483648 and
// no longer fits 32 bits, while -2147483648.5 goes to the even -2147483648 and still does.
TEST(WholeConversion, RoundsTiesToEvenAndChecksTheRange) {
    const struct {
        const char* text;
        std::optional<std::int16_t> w16;
        std::optional<std::int32_t> w32;
    } cases[] = {
        {"2.5", 2, 2},
        {"3.5", 4, 4},
        {"-2.5", -2, -2},
        {"2.7", 3, 3},
        {"300.5", 300, 300},
        {" 300", 300, 300},
        {"32767", 32767, 32767},
        {"32767.5", std::nullopt, 32768}, // rounds to 32768: beyond 16 bits
        {"-32768.5", -32768, -32768},     // rounds to the even -32768
        {"-32769", std::nullopt, -32769},
        {"40000", std::nullopt, 40000},
        {"16777215", std::nullopt, 16777215},
        {"2147483647", std::nullopt, 2147483647},
        {"2147483647.5", std::nullopt, std::nullopt},
        {"-2147483648", std::nullopt, std::numeric_limits<std::int32_t>::min()},
        {"-2147483648.5", std::nullopt, std::numeric_limits<std::int32_t>::min()},
        {"abc", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Comparing optionals checks refusal and value at once, as an empty one equals only
        // another empty one.
        EXPECT_EQ(whole16(c.text), c.w16) << c.text;
        EXPECT_EQ(whole32(c.text), c.w32) << c.text;
    }
}

TEST(FloorConversion, RoundsDownAndChecksSixteenBits) {
    const struct {
        const char* text;
        std::optional<std::int16_t> out;
    } cases[] = {{"1.9", 1},         {"2", 2},
                 {"-0.5", -1},       {"-1.1", -2},
                 {"32767.9", 32767}, {"32768", std::nullopt},
                 {"-32768", -32768}, {"-32768.1", std::nullopt},
                 {" 7 ", 7},         {"x", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(floor16(c.text), c.out) << c.text;
}

TEST(NumberText, BlankBeforeZeroAndPositiveMinusBeforeNegative) {
    EXPECT_EQ(number_text(0), " 0");
    EXPECT_EQ(number_text(255), " 255");
    EXPECT_EQ(number_text(16777215), " 16777215");
    EXPECT_EQ(number_text(-5), "-5");
    // This value has no positive counterpart in 64 bits, so negating it to print the digits would
    // overflow.
    EXPECT_EQ(number_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

// The blank written before 300 (" 300") must be accepted by the reader, or saved positive numbers
// would be lost.
TEST(NumberText, ReadsBackThroughTheWholeConversion) {
    for (std::int32_t v :
         {0, 1, -1, 300, -32768, 16777215, std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(whole32(number_text(v)), v);
}

// The rows on either side of each switch fix where the exponent form begins: 999999999999999 is
// written out but 1e15 is not, and 0.00001 is but 0.000001 is not. The exponent has a sign and at
// least two digits, and negative zero loses its sign.
TEST(GeneralText, ShortestFormUpToFifteenDigits) {
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {3, "3"},
        {-3, "-3"},
        {0, "0"},
        {-0.0, "0"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-10, "-10"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"}, // 0.30000000000000004 needs 17 digits: 15 are shown
        {123456789012345, "123456789012345"},
        {999999999999999, "999999999999999"},
        {1e15, "1E+15"},
        {1e20, "1E+20"},
        {-1.5e20, "-1.5E+20"},
        {0.00001, "0.00001"},
        {0.000001, "1E-06"},
        {1.25e-7, "1.25E-07"},
        {1e100, "1E+100"},
        {100, "100"},
        {1234.5, "1234.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(general_text(c.in), c.out) << c.in;
}

// The one reader of a command line's WxH, which the tool and the Linux program share.
TEST(PlainSize, TwoWholeNumbersFromOneToTheLimitAroundAnX) {
    const struct {
        const char* text;
        std::int32_t width, height; // 0: no size
    } cases[] = {
        {"640x480", 640, 480}, {"640X480", 640, 480}, {"1x1", 1, 1},     {"32767x2", 32767, 2},
        {"0x480", 0, 0},       {"640x0", 0, 0},       {"32768x2", 0, 0}, {"640", 0, 0},
        {"640x", 0, 0},        {"x480", 0, 0},        {"640*480", 0, 0}, {"-640x480", 0, 0},
        {" 640x480", 0, 0},    {"640x480x2", 0, 0},   {"", 0, 0},
    };
    for (const auto& c : cases) {
        const auto size = plain_size(c.text, 32767);
        // A width of 0 in the table stands for a refusal, so this also ensures that the rows
        // reaching the checks below have a size to compare.
        ASSERT_EQ(size.has_value(), c.width != 0) << c.text;
        if (!size) continue;
        EXPECT_EQ(size->width, c.width) << c.text;
        EXPECT_EQ(size->height, c.height) << c.text;
    }
    EXPECT_EQ(whole_number_message("frames", 0, 100, "x"),
              "--frames must be a whole number from 0 to 100, not 'x'");
}

} // namespace
} // namespace spirelle
