/*
 * Drives a Frame_Pacer from a fake clock that the tests move by hand, so waits and deadlines can
 * be compared to the exact nanosecond. Each test starts a first frame, which anchors the
 * deadlines, then moves the clock and reads the remaining wait. Loops jump to the next deadline
 * before starting the next frame, as starting it moves the deadline on.
 */
#include <gtest/gtest.h>

#include "fakes/fake_clock.h"
#include "saver/frame_pacer.h"

namespace spirelle {
namespace {

// Nanoseconds in a millisecond; the 64-bit type keeps products such as 100'000 * Ms from
// overflowing.
constexpr std::int64_t Ms = 1'000'000;

TEST(FramePacing, DeadlinesAdvanceByThePeriodFromTheFirstFrame) {
    fakes::Fake_Clock clock;
    clock.now = 5 * Ms;
    Frame_Pacer pacer(clock, 50); // 20 ms
    pacer.frame_started();
    clock.advance_ms(3);
    EXPECT_EQ(pacer.wait_ns(), 17 * Ms);
    EXPECT_EQ(pacer.wait_ms(), 17u);
    for (int k = 1; k <= 100; ++k) {
        clock.now = pacer.next_deadline_ns(); // the window waited exactly
        pacer.frame_started();
        EXPECT_EQ(clock.now, 5 * Ms + k * 20 * Ms);
        clock.advance_ms(7);
        EXPECT_EQ(pacer.wait_ns(), 13 * Ms);
    }
}

TEST(FramePacing, PeriodsThatAreNoWholeNanosecondDoNotDrift) {
    fakes::Fake_Clock clock;
    Frame_Pacer pacer(clock, 60);
    pacer.frame_started();
    for (int k = 1; k <= 6000; ++k) {
        clock.now = pacer.next_deadline_ns();
        pacer.frame_started();
    }
    // A period cut to 16,666,666 ns would end 4,000 ns short here, so the fraction has to be
    // carried from frame to frame.
    EXPECT_EQ(clock.now, 100'000 * Ms); // 6000 frames at 60 per second: 100 s
}

TEST(FramePacing, ASlowFrameDoesNotSlowTheFollowingOnes) {
    fakes::Fake_Clock clock;
    Frame_Pacer pacer(clock, 100); // 10 ms
    pacer.frame_started();         // t = 0
    clock.advance_ms(15);          // frame 0 overran its slot by half a period
    EXPECT_EQ(pacer.wait_ns(), 0);
    pacer.frame_started(); // frame 1 starts late, at 15 ms
    clock.advance_ms(2);
    // Counting from the late start would give 25 ms and a wait of 8 ms.
    EXPECT_EQ(pacer.wait_ns(), 3 * Ms); // frame 2 is still due at 20 ms
    EXPECT_EQ(pacer.wait_ms(), 3u);
    EXPECT_EQ(pacer.late_frames(), 0) << "no frame time was lost";
}

TEST(FramePacing, ALateFrameDoesNotAccumulateDelay) {
    fakes::Fake_Clock clock;
    Frame_Pacer pacer(clock, 100);
    pacer.frame_started(); // t = 0
    clock.advance_ms(250); // stalled for many periods
    EXPECT_EQ(pacer.wait_ns(), 0);
    pacer.frame_started(); // the grid starts again here
    // The whole stall counts once, not once for each period missed.
    EXPECT_EQ(pacer.late_frames(), 1);
    clock.advance_ms(1);
    // The next deadline is 250 + 10 = 260 ms, and the clock stands at 251 ms.
    EXPECT_EQ(pacer.wait_ns(), 9 * Ms); // no rush of catch-up frames
    clock.advance_ms(9);
    pacer.frame_started();
    clock.advance_ms(4);
    EXPECT_EQ(pacer.wait_ns(), 6 * Ms);
    EXPECT_EQ(pacer.late_frames(), 1);
}

TEST(FramePacing, WaitInMillisecondsNeverEndsEarly) {
    fakes::Fake_Clock clock;
    Frame_Pacer pacer(clock, 60); // 16.67 ms
    pacer.frame_started();
    clock.now += 1;
    // About 16.67 ms remain; rounding down to 16 would wake before the deadline.
    EXPECT_EQ(pacer.wait_ms(), 17u);
}

TEST(FramePacing, APeriodInMicrosecondsIsKeptExactly) {
    fakes::Fake_Clock clock;
    Frame_Pacer pacer(clock, Frame_Period::every_us(30'001)); // no whole number of frames/s
    pacer.frame_started();
    for (int k = 1; k <= 1000; ++k) {
        clock.now = pacer.next_deadline_ns();
        pacer.frame_started();
    }
    // The LL suffix matters: 30,001,000,000 doesn't fit in 32 bits.
    EXPECT_EQ(clock.now, 1000 * 30'001'000LL);
}

TEST(FramePacing, RateZeroOrBelowNeverWaits) {
    for (const Frame_Period period :
         {Frame_Period::per_second(0), Frame_Period::per_second(-30), Frame_Period::every_us(0)}) {
        fakes::Fake_Clock clock;
        Frame_Pacer pacer(clock, period);
        EXPECT_FALSE(pacer.paced());
        for (int k = 0; k < 5; ++k) {
            // Starting frames stays valid without pacing and must not create a deadline to wait
            // for.
            pacer.frame_started();
            EXPECT_EQ(pacer.wait_ns(), 0);
            EXPECT_EQ(pacer.wait_ms(), 0u);
            clock.now += 1;
        }
    }
}

} // namespace
} // namespace spirelle
