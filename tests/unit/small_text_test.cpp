#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saver/small_text.h"

namespace spirelle {
namespace {

// The label drawn over a larger picture of '-' pixels, as rows of '#' (ink),
// '.' (paper) and '-' (untouched).
std::vector<std::string> drawn(std::string_view text, int dot, std::int32_t width,
                               std::int32_t height) {
    constexpr std::uint32_t Ink = 1, Paper = 2, Untouched = 3;
    std::vector<std::uint32_t> pixels(std::size_t(width) * height, Untouched);
    draw_small_text({pixels.data(), width, height, width * 4, Layout_Xrgb32}, text, dot, Ink,
                    Paper);
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < height; ++y) {
        std::string row;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * width + x];
            row += p == Ink ? '#' : p == Paper ? '.' : '-';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(SmallText, GlyphsSitInTheirCellsInsideTheMarginAndAnUnknownCharacterIsABlank) {
    const std::vector<std::string> one_x = {
        // "1", "?" and "." at one pixel a dot: margins of 2, a dot between glyphs.
        ".....................-", //
        ".....................-", //
        "....#................-", //
        "...##................-", //
        "....#................-", //
        "....#................-", //
        "....#................-", //
        "....#..........##....-", //
        "...###.........##....-", //
        ".....................-", //
        ".....................-", //
        "----------------------",
    };
    EXPECT_EQ(drawn("1?.", 1, 22, 12), one_x);
    const Text_Size size = small_text_size("1?.", 1);
    EXPECT_EQ(size.width, 21);
    EXPECT_EQ(size.height, 11);

    // Two pixels a dot: every dot a 2 x 2 block, the label twice the size.
    const std::vector<std::string> two_x = drawn("1", 2, 18, 22);
    EXPECT_EQ(two_x[4], "........##........");
    EXPECT_EQ(two_x[5], "........##........");
    EXPECT_EQ(two_x[16], "......######......");
    EXPECT_EQ(small_text_size("59.9 fps", 2).width, (4 + 8 * 6 - 1) * 2);
    EXPECT_EQ(small_text_size("", 2).width, 0);
}

TEST(SmallText, AViewSmallerThanTheLabelTakesItsCornerAndNothingMore) {
    // Under ASan a write past the view's 6 x 4 pixels is caught.
    const std::vector<std::string> corner = drawn("7", 1, 6, 4);
    EXPECT_EQ(corner, (std::vector<std::string>{"......", "......", "..####", "......"}));
    EXPECT_EQ(drawn("7", 1, 0, 0), std::vector<std::string>{});
}

} // namespace
} // namespace spirelle
