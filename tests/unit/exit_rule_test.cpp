/*
 * The tests feed mouse moves, buttons and keys to an Exit_Rule and check which input asks to end
 * the saver. The rule carries the anchor, the position of the first move, from one call of
 * asks_to_end to the next. exit_refused and reanchor can drop that anchor, after which the next
 * move sets a new one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "saver/exit_rule.h"

namespace spirelle {
namespace {

using Kind = Saver_Input::Kind;

Saver_Input move(float x, float y) { return {.kind = Kind::Move, .x = x, .y = y}; }
const Saver_Input Button{.kind = Kind::Button};
const Saver_Input Key{.kind = Kind::Key};
const Saver_Input Music_Key{.kind = Kind::Key, .music_took = true};

// A move asks to end only if both x and y differ from the anchor, by however little. In "the
// anchor stays", (9, 6) is compared with (5, 5); had the anchor followed to (9, 5), x would be
// equal and nothing would end.
TEST(ExitRule, AsksToEndOnButtonsKeysAndMovesAwayFromTheAnchorOnBothAxes) {
    struct Case {
        const char* name;
        bool with_switch;
        std::vector<Saver_Input> inputs;
        int ends_at; // the input that asks to end, from 0; -1 for none
    } cases[] = {
        {"the first move only anchors", true, {move(5, 5)}, -1},
        {"the first move anchors wherever it is", true, {move(900, 2)}, -1},
        {"along one axis only", true, {move(5, 5), move(9, 5), move(5, 1), move(5, 900)}, -1},
        {"both axes", true, {move(5, 5), move(6, 6)}, 1},
        {"a tiny difference counts", true, {move(5, 5), move(5.0001f, 4.9999f)}, 1},
        {"the anchor stays", true, {move(5, 5), move(9, 5), move(9, 6)}, 2},
        {"a button", true, {Button}, 0},
        {"a key", true, {move(5, 5), Key}, 1},
        {"the music's keys", true, {Music_Key, Music_Key, Key}, 2},
        {"no switch: movement never ends", false, {move(5, 5), move(6, 6), move(700, 300)}, -1},
        {"no switch: a button", false, {move(5, 5), move(6, 6), Button}, 2},
        {"no switch: a key, not the music's", false, {Music_Key, Key}, 1},
    };
    for (const Case& c : cases) {
        Exit_Rule rule{.with_switch = c.with_switch};
        int ends_at = -1;
        // The loop stops at the first request, so ends_at is the earliest input that asks.
        for (std::size_t i = 0; i < c.inputs.size() && ends_at < 0; ++i)
            if (asks_to_end(rule, c.inputs[i])) ends_at = static_cast<int>(i);
        EXPECT_EQ(ends_at, c.ends_at) << c.name;
    }
}

TEST(ExitRule, ARefusedExitByAMoveAnchorsAfreshAndOneByAKeyDoesNot) {
    Exit_Rule rule;
    EXPECT_FALSE(asks_to_end(rule, move(5, 5)));
    ASSERT_TRUE(asks_to_end(rule, move(6, 6)));
    exit_refused(rule, move(6, 6));
    EXPECT_FALSE(asks_to_end(rule, move(7, 7))); // anchors here
    EXPECT_EQ(rule.Mouse_X, 7.0f);
    EXPECT_FALSE(asks_to_end(rule, move(7, 9)));
    ASSERT_TRUE(asks_to_end(rule, Key));
    exit_refused(rule, Key);
    EXPECT_TRUE(rule.Mouse_Set);
    // The refused key left the anchor at (7, 7), so this move differs on both axes and asks at
    // once.
    EXPECT_TRUE(asks_to_end(rule, move(8, 8)));
}

TEST(ExitRule, AfterAReanchorTheNextMoveAnchorsWhereverItIs) {
    Exit_Rule rule;
    EXPECT_FALSE(asks_to_end(rule, move(5, 5)));
    reanchor(rule);
    EXPECT_FALSE(asks_to_end(rule, move(1925, 5))); // the same place, coordinates shifted
    // Only y differs from the new anchor (1925, 5). Against the old one, (5, 5), both axes would
    // differ and the saver would end.
    EXPECT_FALSE(asks_to_end(rule, move(1925, 9)));
    EXPECT_TRUE(asks_to_end(rule, move(1926, 6)));
}

} // namespace
} // namespace spirelle
