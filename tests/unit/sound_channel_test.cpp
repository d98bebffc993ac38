/*
 * Checks how commands travel from Mci_Send, Mci_Query and Mci_Play to the device, and how replies
 * and failures come back. Mci_Send returns the code and fills the caller's string. Mci_Query
 * returns the reply itself or "Error:" with the code, leaving the code in Api_Result and the
 * failure's description in Mci_Last_Reply. A scripted fake records the calls, and a simulated disc
 * supplies real replies.
 */
#include <gtest/gtest.h>

#include "fakes/fake_mci.h"
#include "fakes/fake_sound_player.h"
#include "fakes/sim_cd_device.h"
#include "sound/mci_channel.h"

namespace spirelle {
namespace {

using fakes::Fake_Mci;

// The module is declared last because it is built from the two fakes, and members are initialised
// in declaration order.
struct Channel : ::testing::Test {
    Fake_Mci mci;
    fakes::Fake_Sound_Player player;
    Sound_Module m{mci, player};
};

TEST_F(Channel, EmptyCommandSendsNothing) {
    // 77 is a marker: Mci_Send must report -1 through its return value alone, while Mci_Query
    // below stores it in Api_Result.
    m.Api_Result = 77;
    std::string reply = "old";
    EXPECT_EQ(Mci_Send(m, "", reply), -1);
    EXPECT_EQ(reply, "コマンド文字列が指定されていません");
    EXPECT_EQ(m.Api_Result, 77);

    EXPECT_EQ(Mci_Query(m, ""), "Error:-1");
    EXPECT_EQ(m.Api_Result, -1);
    EXPECT_EQ(m.Mci_Last_Reply, "コマンド文字列が指定されていません");
    EXPECT_TRUE(mci.calls.empty());
}

TEST_F(Channel, SendsWithTheReplyBufferAndItsCapacity) {
    mci.respond = [](const std::string&) { return Fake_Mci::Answer{0, u"stopped"}; };
    std::string reply;
    EXPECT_EQ(Mci_Send(m, "status cdaudio mode", reply), 0);
    EXPECT_EQ(reply, "stopped");
    ASSERT_EQ(mci.calls.size(), 1u);
    EXPECT_EQ(mci.calls[0].capacity, 512u);
}

TEST_F(Channel, FailedQueryKeepsTheDescriptionAndReturnsTheCode) {
    mci.respond = [](const std::string&) { return Fake_Mci::Answer{276, u""}; };
    mci.error_texts[276] = u"デバイスの準備ができていません。";
    EXPECT_EQ(Mci_Query(m, "status cdaudio current track"), "Error:276");
    EXPECT_EQ(m.Mci_Last_Reply, "デバイスの準備ができていません。");
    EXPECT_EQ(m.Api_Result, 276);

    // A code the platform cannot describe.
    mci.respond = [](const std::string&) { return Fake_Mci::Answer{999, u""}; };
    // 999 has no entry in error_texts, so the description falls back to a fixed text while the
    // returned code stays exact.
    EXPECT_EQ(Mci_Query(m, "status cdaudio mode"), "Error:999");
    EXPECT_EQ(m.Mci_Last_Reply, "Error (文字列が取れません)");
}

TEST_F(Channel, PlayCommandLeavesOutEmptyPositions) {
    struct Case {
        const char *from, *to, *sent;
    };
    const Case cases[] = {
        {"", "", "play cdaudio"},
        {"", "03:00:00:00", "play cdaudio to 03:00:00:00"},
        {"02:00:00:00", "", "play cdaudio from 02:00:00:00"},
        {"02:00:00:00", "03:00:00:00", "play cdaudio from 02:00:00:00 to 03:00:00:00"},
        {"Error:282", "", "play cdaudio from Error:282"}, // put in unchecked
    };
    for (const Case& c : cases) {
        // The fake keeps adding to its calls; without this the comparison with a single command
        // would fail from the second case on.
        mci.calls.clear();
        Mci_Play(m, "cdaudio", c.from, c.to);
        ASSERT_EQ(mci.commands(), std::vector<std::string>{c.sent});
    }
}

// The reply buffer keeps its older contents behind the NUL; only the text
// in front of it counts.
TEST(ChannelOnDisc, ShortReplyAfterLongerOne) {
    fakes::Sim_Cd_Device cd({60, 60, 60});
    fakes::Fake_Sound_Player player;
    Sound_Module m{cd, player};
    // Sent straight to the device, so the module's reply buffer is first filled by the query
    // below.
    cd.send("open cdaudio", nullptr, 0);
    cd.send("set cdaudio time format tmsf", nullptr, 0);

    EXPECT_EQ(Mci_Query(m, "status cdaudio position track 2"), "02:00:00:00");
    EXPECT_EQ(Mci_Query(m, "status cdaudio current track"), "1");
    EXPECT_EQ(m.Mci_Reply_Buf[0], u'1');
    EXPECT_EQ(m.Mci_Reply_Buf[1], u'\0');
    // "02:00:00:00" was written first, then "1" and its NUL replaced only indexes 0 and 1, so
    // index 2 still holds the first colon.
    EXPECT_EQ(m.Mci_Reply_Buf[2], u':'); // the old reply is still there behind the NUL

    // A failed command leaves the reply buffer alone.
    EXPECT_EQ(Mci_Query(m, "status cdaudio position track 9"), "Error:282");
    EXPECT_EQ(m.Mci_Reply_Buf[0], u'1');
}

} // namespace
} // namespace spirelle
