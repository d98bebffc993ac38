#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/null_target.h"
#include "fakes/recording_surface.h"
#include "saver/saver_run.h"

namespace spirelle {
namespace {

using fakes::Recorded_Circle;

constexpr std::int64_t Ms = 1'000'000;

Settings run_settings(std::int16_t tubes = 30, std::int16_t twirl_auto = 1) {
    Settings s;
    s.Ring_Color[0] = 0xFFFFFF;
    s.Wave_Len = 255;
    s.Tube_Count = tubes;
    s.Twirl_Auto = twirl_auto;
    s.Twirl_Degree = 4;
    return s;
}

// The frames as the ring field gives them without a run: a frame, then the
// twirl, from a generator of its own.
std::vector<std::vector<Recorded_Circle>> plain_frames(const Settings& s, std::int16_t w,
                                                       std::int16_t h, int frames) {
    Ring_Field field = set_up_ring_field(s, w, h);
    Random random;
    std::vector<std::vector<Recorded_Circle>> out;
    for (int f = 0; f < frames; ++f) {
        fakes::Recording_Surface surface;
        draw_frame(field, random, surface);
        twirl_step(field, s.Twirl_Auto);
        out.push_back(surface.circles);
    }
    return out;
}

// Keeps each presented frame's circles.
class Recording_Target : public Frame_Target {
  public:
    std::vector<std::vector<Recorded_Circle>> frames;
    Surface& surface() override { return drawn_; }
    void present() override {
        frames.push_back(drawn_.circles);
        drawn_.circles.clear();
    }
    std::size_t undrawn() const { return drawn_.circles.size(); } // drawn, not yet presented

  private:
    fakes::Recording_Surface drawn_;
};

// A front end whose events are a script: each yield calls on_yield (false ends
// the run), a wait moves the clock by its timeout, and a wait without one ends
// the run at the next yield (nothing would ever come) unless the script
// brings events itself.
class Script_Events : public Run_Events {
  public:
    explicit Script_Events(fakes::Fake_Clock& clock) : clock_(clock) {}
    std::function<bool(int yield)> on_yield = [](int) { return true; };
    std::vector<std::int64_t> waits;
    std::vector<std::int64_t> wait_starts; // the clock when each wait began
    int yields = 0, first_told = 0, limit_told = 0;
    bool end_on_endless_wait = true;
    std::int64_t oversleep_ns = 0; // each timed wait ends this much past its timeout

    bool let_events_run() override {
        if (++yields > 100'000) {
            ADD_FAILURE() << "the run never ends";
            return false;
        }
        return !forever_ && on_yield(yields);
    }
    void wait(std::int64_t timeout_ns) override {
        waits.push_back(timeout_ns);
        wait_starts.push_back(clock_.now);
        if (timeout_ns < 0)
            forever_ = end_on_endless_wait;
        else
            clock_.now += timeout_ns + oversleep_ns;
    }
    double first_frame_shown() override {
        ++first_told;
        return 0.25;
    }
    void frame_limit_reached() override { ++limit_told; }

  private:
    fakes::Fake_Clock& clock_;
    bool forever_ = false;
};

std::map<std::string, std::vector<std::string>> parse_log(const std::string& text) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string key, word;
        words >> key;
        while (words >> word)
            out[key].push_back(word);
    }
    return out;
}

TEST(SaverRun, DrawsTheFieldsFramesInOrderThenTwirlsAfterTheEvents) {
    for (const std::int16_t twirl_auto : {1, 0}) {
        SCOPED_TRACE(twirl_auto);
        const Settings s = run_settings(30, twirl_auto);
        fakes::Fake_Clock clock;
        Saver_Run run(s, clock, {.period = {}, .frame_limit = 40});
        Recording_Target target;
        run.add_field(target, 320, 200);
        Script_Events events(clock);
        // The twirl must not have turned yet when the events of a frame run.
        double rate_at_yield = 0;
        events.on_yield = [&](int) {
            rate_at_yield = run.field(0).Twirl_Rate;
            return true;
        };
        run.run(events);
        EXPECT_EQ(target.frames, plain_frames(s, 320, 200, 40));
        EXPECT_EQ(target.undrawn(), 0u);
        EXPECT_EQ(run.stats().frames, 40);
        EXPECT_EQ(events.first_told, 1);
        EXPECT_EQ(events.limit_told, 1);
        if (twirl_auto == 1) {
            EXPECT_NE(rate_at_yield, run.field(0).Twirl_Rate);
        }
    }
}

TEST(SaverRun, AtTheFrameLimitItStopsDrawingAndWaitsForEventsAlone) {
    struct Case {
        std::int64_t limit;
        int frames;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{7, 7}}) {
        SCOPED_TRACE(c.limit);
        fakes::Fake_Clock clock;
        Saver_Run run(run_settings(5), clock, {.period = {}, .frame_limit = c.limit});
        fakes::Null_Target target;
        run.add_field(target, 100, 100);
        Script_Events events(clock);
        int frames_when_told = -1;
        events.on_yield = [&](int) {
            if (events.limit_told == 1 && frames_when_told < 0)
                frames_when_told = static_cast<int>(target.presents);
            return true;
        };
        run.run(events);
        EXPECT_EQ(target.presents, static_cast<std::size_t>(c.frames));
        EXPECT_EQ(target.circles, 5u * c.frames);
        EXPECT_EQ(events.limit_told, 1);
        EXPECT_EQ(frames_when_told, c.frames);
        EXPECT_FALSE(run.drawing());
        // Unpaced, so no wait before the limit; after it one without a timeout.
        EXPECT_EQ(events.waits, std::vector<std::int64_t>{-1});
    }
}

TEST(SaverRun, PacedFramesStartOnTheGridAndTheWaitsAreCounted) {
    fakes::Fake_Clock clock;
    clock.now = 3 * Ms;
    Saver_Run run(run_settings(5), clock,
                  {.period = Frame_Period::per_second(50), .frame_limit = 10});
    fakes::Null_Target target;
    run.add_field(target, 100, 100);
    Script_Events events(clock);
    std::vector<std::int64_t> frame_times;
    events.on_yield = [&](int) {
        if (frame_times.size() < target.presents) {
            frame_times.push_back(clock.now);
            clock.now += 2 * Ms; // a frame's events take 2 ms
        }
        return true;
    };
    run.run(events);
    ASSERT_EQ(frame_times.size(), 10u);
    for (std::size_t k = 0; k < frame_times.size(); ++k)
        EXPECT_EQ(frame_times[k], 3 * Ms + static_cast<std::int64_t>(k) * 20 * Ms);
    // Nine waits of 18 ms between the frames (each after a 2 ms yield), then
    // one without a timeout once the limit is reached.
    ASSERT_EQ(events.waits.size(), 10u);
    EXPECT_EQ(events.waits.back(), -1);
    EXPECT_EQ(events.waits.front(), 18 * Ms);
    EXPECT_EQ(run.stats().waited_ns, 9 * 18 * Ms);
    EXPECT_EQ(run.stats().end_ns - run.stats().start_ns, 9 * 20 * Ms); // to the limit
}

TEST(SaverRun, WarmUpFramesAreDrawnAtTheStartAndNeverPresented) {
    const Settings s = run_settings(20);
    fakes::Fake_Clock clock;
    Saver_Run run(s, clock, {.period = {}, .frame_limit = 12, .warm_frames = 9});
    Recording_Target target;
    run.add_field(target, 200, 150);
    EXPECT_TRUE(target.frames.empty());
    EXPECT_EQ(target.undrawn(), 9u * 20); // drawn on the target, not shown
    Script_Events events(clock);
    run.run(events);
    // The limit counts the warm-up: three frames are left to present, the
    // first of them carrying the warm-up's circles too.
    const auto plain = plain_frames(s, 200, 150, 12);
    ASSERT_EQ(target.frames.size(), 3u);
    EXPECT_EQ(target.frames[0].size(), 10u * 20);
    EXPECT_TRUE(std::equal(plain[9].begin(), plain[9].end(), target.frames[0].begin() + 9 * 20));
    EXPECT_EQ(target.frames[2], plain[11]);
    EXPECT_EQ(run.stats().frames, 3);
}

TEST(SaverRun, SeveralFieldsShareTheGeneratorAndEachTargetIsPresentedOncePerFrame) {
    const Settings s = run_settings(8);
    fakes::Fake_Clock clock;
    Saver_Run run(s, clock, {.period = {}, .frame_limit = 3});
    Recording_Target left, right;
    fakes::Null_Target shared;
    EXPECT_EQ(run.add_field(left, 300, 200), 0u);
    EXPECT_EQ(run.add_field(right, 300, 200), 1u);
    run.add_field(shared, 100, 100);
    run.add_field(shared, 100, 100);
    Script_Events events(clock);
    run.run(events);
    ASSERT_EQ(left.frames.size(), 3u);
    ASSERT_EQ(right.frames.size(), 3u);
    EXPECT_EQ(shared.presents, 3u);
    EXPECT_EQ(shared.circles, 2u * 3 * 8);
    // The first field's first frame is the one a lone field draws; the second
    // field draws on from the same generator, so its rings are born elsewhere.
    EXPECT_EQ(left.frames[0], plain_frames(s, 300, 200, 1)[0]);
    EXPECT_NE(right.frames[0], left.frames[0]);
    EXPECT_EQ(run.stats().frames, 3);
}

TEST(SaverRun, ABusyTargetHoldsTheNextFrameUntilItIsDone) {
    fakes::Fake_Clock clock;
    Saver_Run run(run_settings(4), clock,
                  {.period = Frame_Period::per_second(100), .frame_limit = 3});
    fakes::Null_Target target;
    run.add_field(target, 100, 100);
    Script_Events events(clock);
    events.end_on_endless_wait = false;
    // The second frame's copy is read for three yields before the server is
    // done with it.
    int busy_yields = 0;
    events.on_yield = [&](int) {
        target.is_busy = target.presents == 2 && busy_yields < 3;
        if (target.is_busy) {
            ++busy_yields;
            EXPECT_EQ(target.circles, target.circles_at_present) << "drawn on while busy";
        }
        clock.now += 20 * Ms; // the frame time passes meanwhile
        return events.limit_told == 0;
    };
    run.run(events);
    EXPECT_EQ(target.presents, 3u);
    EXPECT_EQ(busy_yields, 3);
    // While busy the run waits without a timeout: the server's word comes as an event.
    EXPECT_EQ(events.waits, (std::vector<std::int64_t>{-1, -1, -1}));
}

TEST(SaverRun, WhilePausedNothingIsDrawnAndTheFramesGoOnWhereTheyStopped) {
    const Settings s = run_settings(10);
    fakes::Fake_Clock clock;
    Saver_Run run(s, clock, {.period = {}, .frame_limit = 6});
    Recording_Target target;
    run.add_field(target, 250, 250);
    Script_Events events(clock);
    events.end_on_endless_wait = false;
    int paused_yields = 0;
    events.on_yield = [&](int) {
        if (target.frames.size() == 3 && paused_yields < 5) {
            run.set_paused(++paused_yields < 5);
            clock.now += 40 * Ms;
        }
        return events.limit_told == 0;
    };
    run.run(events);
    EXPECT_EQ(paused_yields, 5);
    EXPECT_EQ(target.frames, plain_frames(s, 250, 250, 6)); // no twirl turned while paused
}

TEST(SaverRun, ARestartedFieldDrawsAsAFreshStartAtItsNewSize) {
    const Settings s = run_settings(12);
    fakes::Fake_Clock clock;
    Saver_Run run(s, clock, {.period = {}, .frame_limit = 5, .warm_frames = 2});
    Recording_Target first, second;
    run.add_field(first, 640, 480);
    Script_Events events(clock);
    events.on_yield = [&](int) {
        if (first.frames.size() == 2 && second.frames.empty() && second.undrawn() == 0)
            run.restart_field(0, second, 400, 300);
        return true;
    };
    run.run(events);
    EXPECT_EQ(first.frames.size(), 2u);
    const auto plain = plain_frames(s, 400, 300, 5);
    ASSERT_EQ(second.frames.size(), 3u); // five, the two warm-up frames among them
    EXPECT_EQ(second.frames[2], plain[4]);
    EXPECT_EQ(run.stats().frames, 5); // presented frames of the whole run
    EXPECT_EQ(events.limit_told, 1);
}

// Throws from the circle drawing after a number of circles.
class Failing_Target : public Frame_Target, private Surface {
  public:
    std::size_t circles_left = 0, presents = 0;
    Surface& surface() override { return *this; }
    void present() override { ++presents; }

  private:
    void circle(float, float, float, Colour) override {
        if (circles_left == 0) throw std::runtime_error("no more");
        --circles_left;
    }
};

TEST(SaverRun, AFieldWhoseFrameFailsStopsAndTheOthersAndTheEventsGoOn) {
    fakes::Fake_Clock clock;
    Saver_Run run(run_settings(10), clock, {.period = {}, .frame_limit = 4});
    Failing_Target failing;
    failing.circles_left = 15; // the second frame fails half way
    fakes::Null_Target fine;
    run.add_field(failing, 100, 100);
    run.add_field(fine, 100, 100);
    Script_Events events(clock);
    run.run(events);
    EXPECT_EQ(failing.presents, 2u); // the failed frame is shown as far as it got
    EXPECT_EQ(fine.presents, 4u);
    EXPECT_EQ(events.limit_told, 1);

    // A lone field that fails: nothing draws, the run waits for events alone.
    Saver_Run alone(run_settings(10), clock, {.period = {}});
    Failing_Target first_frame_fails;
    alone.add_field(first_frame_fails, 100, 100);
    Script_Events quiet(clock);
    alone.run(quiet);
    EXPECT_EQ(first_frame_fails.presents, 1u);
    EXPECT_EQ(quiet.waits, std::vector<std::int64_t>{-1});
    EXPECT_EQ(quiet.limit_told, 0);
}

TEST(SaverRun, WithoutAFieldItWaitsForEventsAndCountsNoFrame) {
    fakes::Fake_Clock clock;
    Saver_Run run(run_settings(), clock, {.period = Frame_Period::per_second(60)});
    Script_Events events(clock);
    run.run(events);
    EXPECT_EQ(events.waits, std::vector<std::int64_t>{-1});
    EXPECT_EQ(run.stats().frames, 0);
    EXPECT_EQ(events.first_told, 0);
}

TEST(SaverRun, TheFrameLogHoldsTheRunsLinesAndTheSteadyStateOnceReached) {
    fakes::Fake_Clock clock;
    Saver_Run run(run_settings(3), clock,
                  {.period = Frame_Period::per_second(10), .frame_limit = 50, .steady_after_s = 2});
    fakes::Null_Target target;
    run.add_field(target, 100, 100);
    Script_Events events(clock);
    run.run(events);
    // Frames every 100 ms from 0; the first at or after 2 s is frame 21.
    const auto log = parse_log(frame_log_text(run.stats()) + log_line("way", "raster") +
                               log_line("window", {-1280, 0, 3200, 1080}));
    using Words = std::vector<std::string>;
    EXPECT_EQ(log.at("frames"), Words{"50"});
    EXPECT_EQ(log.at("seconds"), Words{"4.900000"});
    EXPECT_EQ(log.at("waited"), Words{"4.900000"});
    EXPECT_EQ(log.at("overslept"), Words{"0.000000"});
    EXPECT_EQ(log.at("late_frames"), Words{"0"});
    EXPECT_EQ(log.at("first_frame"), Words{"0.250000"});
    EXPECT_EQ(log.at("steady_frames"), Words{"29"});
    EXPECT_EQ(log.at("steady_seconds"), Words{"2.900000"});
    EXPECT_EQ(log.at("steady_waited"), Words{"2.900000"});
    EXPECT_EQ(log.at("way"), Words{"raster"});
    EXPECT_EQ(log.at("window"), (Words{"-1280", "0", "3200", "1080"}));
    EXPECT_EQ(log.size(), 11u);

    // Before the steady state, or without it asked for, no steady lines.
    EXPECT_EQ(parse_log(frame_log_text(Run_Stats{})).count("steady_frames"), 0u);
}

// A wait that ends late is counted as overslept; the frames lose their time
// only when it ends more than a period late.
TEST(SaverRun, TheFrameLogTellsWaitsThatEndedLateAndFramesThatLostTheirTime) {
    const struct {
        std::int64_t oversleep_ms;
        const char* overslept;
        const char* late_frames;
    } cases[] = {{0, "0.000000", "0"}, {30, "0.270000", "0"}, {150, "1.350000", "9"}};
    for (const auto& c : cases) {
        fakes::Fake_Clock clock;
        Saver_Run run(run_settings(3), clock,
                      {.period = Frame_Period::per_second(10), .frame_limit = 10});
        fakes::Null_Target target;
        run.add_field(target, 100, 100);
        Script_Events events(clock);
        events.oversleep_ns = c.oversleep_ms * 1'000'000;
        run.run(events);
        const auto log = parse_log(frame_log_text(run.stats()));
        EXPECT_EQ(log.at("overslept"), std::vector<std::string>{c.overslept}) << c.oversleep_ms;
        EXPECT_EQ(log.at("late_frames"), std::vector<std::string>{c.late_frames}) << c.oversleep_ms;
    }
}

// Keeps each presented frame's circles and the time it was presented.
class Timed_Target : public Recording_Target {
  public:
    explicit Timed_Target(const fakes::Fake_Clock& clock) : clock_(clock) {}
    std::vector<std::int64_t> times;
    void present() override {
        times.push_back(clock_.now);
        Recording_Target::present();
    }

  private:
    const fakes::Fake_Clock& clock_;
};

struct Driven {
    std::vector<std::vector<Recorded_Circle>> frames, second;
    std::vector<std::int64_t> times;
    Run_Stats stats;
    int limit_told = 0;
};

struct Drive_Case {
    const char* name;
    Frame_Period period;
    std::int64_t limit, warm, steady_after_s, oversleep_ms, events_ms;
    bool two_fields = false;
    int restart_after = 0; // > 0: the first field starts afresh at 200x120 after that many frames
};

// A case's run on its fields, as both ways of driving it start it.
struct Drive {
    const Drive_Case& c;
    fakes::Fake_Clock clock;
    Saver_Run run;
    Timed_Target target{clock}, other{clock}, restarted{clock};

    explicit Drive(const Drive_Case& c_)
        : c(c_), run(run_settings(9), clock,
                     {.period = c.period,
                      .frame_limit = c.limit,
                      .warm_frames = c.warm,
                      .steady_after_s = c.steady_after_s}) {
        clock.now = 7 * Ms;
        run.add_field(target, 320, 240);
        if (c.two_fields) run.add_field(other, 160, 100);
    }
    // The front end's events between two steps: they take events_ms, and
    // once bring the first field a new size.
    void events() {
        clock.now += c.events_ms * Ms;
        if (c.restart_after > 0 && target.frames.size() == std::size_t(c.restart_after) &&
            restarted.times.empty() && restarted.undrawn() == 0)
            run.restart_field(0, restarted, 200, 120);
    }
    Driven result(int limit_told) const {
        Driven d{target.frames, other.frames, target.times, run.stats(), limit_told};
        d.second = restarted.frames;
        d.times.insert(d.times.end(), restarted.times.begin(), restarted.times.end());
        return d;
    }
};

// The run as run() drives it, with scripted events and waits that end
// oversleep_ms late.
Driven through_run(const Drive_Case& c) {
    Drive d(c);
    Script_Events events(d.clock);
    events.oversleep_ns = c.oversleep_ms * Ms;
    events.on_yield = [&](int) {
        d.events();
        return true;
    };
    d.run.run(events);
    return d.result(events.limit_told);
}

// The same run driven from outside, as a front end that cannot block (a
// browser's animation frames): it calls advance when the run asks, comes back
// oversleep_ms late, counts its waits itself, and tells the run of a restart
// between two calls.
Driven through_advance(const Drive_Case& c) {
    Drive d(c);
    struct Told : Run_Notices {
        int limit = 0;
        double first_frame_shown() override { return 0.25; }
        void frame_limit_reached() override { ++limit; }
    } told;
    Saver_Run& run = d.run;
    fakes::Fake_Clock& clock = d.clock;
    Run_Step step = run.advance(clock.now, told);
    for (int calls = 0; calls < 100'000; ++calls) {
        d.events();
        step = run.advance(clock.now, told);
        if (step.drew) continue;
        if (step.idle) break; // nothing would come
        const std::int64_t timeout = std::max<std::int64_t>(0, step.next_ns - clock.now);
        clock.now += timeout + c.oversleep_ms * Ms;
        run.count_wait(timeout + c.oversleep_ms * Ms, timeout);
        d.events(); // the events after the wait
        step = run.advance(clock.now, told);
        if (step.drew) continue;
        if (step.idle) break;
        ADD_FAILURE() << "a frame due after its wait was not drawn";
        break;
    }
    run.end(clock.now);
    return d.result(told.limit);
}

TEST(SaverRun, AdvanceFromOutsideGivesTheFramesPacingAndStatisticsOfRun) {
    const Drive_Case cases[] = {
        {"unpaced", {}, 30, 0, 0, 0, 0},
        {"paced, events take 3 ms", Frame_Period::per_second(50), 40, 0, 0, 0, 3},
        {"paced, waits end late", Frame_Period::per_second(60), 40, 0, 0, 4, 1},
        {"late beyond a period", Frame_Period::per_second(100), 25, 0, 0, 15, 0},
        {"steady state and warm-up", Frame_Period::per_second(10), 50, 6, 2, 1, 2},
        {"two fields", Frame_Period::per_second(30), 12, 2, 0, 0, 1, true},
        {"a restart between frames", Frame_Period::per_second(25), 9, 3, 0, 2, 1, false, 4},
        {"a limit of 0", Frame_Period::per_second(60), 0, 0, 0, 0, 0},
    };
    for (const Drive_Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Driven a = through_run(c), b = through_advance(c);
        EXPECT_FALSE(a.frames.empty() && c.limit > c.warm);
        EXPECT_EQ(a.frames, b.frames);
        EXPECT_EQ(a.second, b.second);
        EXPECT_EQ(a.times, b.times);
        EXPECT_EQ(a.limit_told, 1);
        EXPECT_EQ(b.limit_told, 1);
        const Run_Stats &x = a.stats, &y = b.stats;
        EXPECT_EQ(x.frames, y.frames);
        EXPECT_EQ(x.start_ns, y.start_ns);
        EXPECT_EQ(x.end_ns, y.end_ns);
        EXPECT_EQ(x.waited_ns, y.waited_ns);
        EXPECT_EQ(x.overslept_ns, y.overslept_ns);
        EXPECT_EQ(x.late_frames, y.late_frames);
        EXPECT_EQ(x.first_frame_s, y.first_frame_s);
        EXPECT_EQ(x.steady_from_frame, y.steady_from_frame);
        EXPECT_EQ(x.steady_from_ns, y.steady_from_ns);
        EXPECT_EQ(x.steady_from_waited_ns, y.steady_from_waited_ns);
        EXPECT_EQ(frame_log_text(x), frame_log_text(y));
    }
}

TEST(SaverRun, AdvanceSaysWhenItIsDueAndWhenItIsIdle) {
    fakes::Fake_Clock clock;
    Saver_Run run(run_settings(4), clock,
                  {.period = Frame_Period::per_second(50), .frame_limit = 3});
    fakes::Null_Target target;
    run.add_field(target, 100, 100);
    Run_Step step = run.advance(0);
    EXPECT_TRUE(step.drew);
    EXPECT_FALSE(step.idle);
    EXPECT_EQ(step.next_ns, 20 * Ms);
    // Called early: nothing drawn, the same time asked for.
    step = run.advance(5 * Ms);
    EXPECT_FALSE(step.drew);
    EXPECT_EQ(step.next_ns, 20 * Ms);
    // Paused: idle until told otherwise, then due again.
    run.set_paused(true);
    step = run.advance(25 * Ms);
    EXPECT_TRUE(step.idle);
    EXPECT_EQ(target.presents, 1u);
    run.set_paused(false);
    step = run.advance(25 * Ms);
    EXPECT_TRUE(step.drew);
    // A busy target holds the next frame: idle until its copy is done.
    target.is_busy = true;
    EXPECT_TRUE(run.advance(90 * Ms).idle);
    target.is_busy = false;
    // The last frame of the limit: drawn, and idle from then on.
    step = run.advance(90 * Ms);
    EXPECT_TRUE(step.drew);
    EXPECT_TRUE(step.idle);
    EXPECT_TRUE(run.advance(200 * Ms).idle);
    EXPECT_EQ(target.presents, 3u);
    EXPECT_EQ(run.stats().frames, 3);
}

TEST(SaverRun, SwitchCountsAreWholeNumbersOrNothing) {
    struct Case {
        const char* text;
        long long count;
    };
    for (const Case c :
         {Case{"", 0}, Case{"0", 0}, Case{"300", 300}, Case{"1000000000", 1000000000},
          Case{"1000000001", 0}, Case{"99999999999999999999", 0}, Case{"-5", 0}, Case{" 5", 0},
          Case{"5x", 0}, Case{"+5", 0}}) {
        EXPECT_EQ(switch_count(c.text), c.count) << c.text;
    }
}

TEST(SaverRun, StepDrawsPresentsAndTwirlsWithoutEvents) {
    const Settings s = run_settings(6);
    fakes::Fake_Clock clock;
    Saver_Run run(s, clock, {.period = {}, .frame_limit = 4});
    Recording_Target target;
    run.add_field(target, 120, 90);
    for (int k = 0; k < 6; ++k)
        run.step(); // the last two do nothing: the limit is reached
    EXPECT_EQ(target.frames, plain_frames(s, 120, 90, 4));
    EXPECT_EQ(run.stats().frames, 4);
}

} // namespace
} // namespace spirelle
