// Any settings file through the whole path of the saver: Load_Settings, the
// set-up of the ring field and a saver run of a few frames into a small
// picture, paced at the file's frame rate on a clock that moves by each wait.
// The sanitizers watch the arithmetic; the checks hold what the record and the
// run promise whatever the file says. (The corpus names /proc/self/exe as a
// music file that exists on every machine.)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fakes/fake_clock.h"
#include "fuzz_support.h"
#include "saver/raster.h"
#include "saver/saver_run.h"
#include "settings/settings.h"

namespace {

using namespace spirelle;

constexpr std::int16_t Width = 40, Height = 30;
constexpr int Frames = 3;

// Hands every circle on to the picture and counts them, and the frames.
class Counting_Target : public Frame_Target, private Surface {
  public:
    explicit Counting_Target(Raster& raster) : raster_(raster) {}
    Surface& surface() override { return *this; }
    void present() override {
        ++frames;
        circles_at_present = circles;
    }
    std::size_t circles = 0, frames = 0, circles_at_present = 0;

  private:
    void circle(float x, float y, float r, Colour colour) override {
        ++circles;
        raster_.circle(x, y, r, colour);
    }
    Raster& raster_;
};

// No input: a wait moves the clock by its timeout, and the run ends once its
// field stops at the frame limit.
class Clock_Events : public Run_Events {
  public:
    Clock_Events(const Saver_Run& run, fakes::Fake_Clock& clock, const Counting_Target& target,
                 std::size_t rings)
        : run_(run), clock_(clock), target_(target), rings_(rings) {}
    bool let_events_run() override {
        fuzz::check(target_.circles == target_.circles_at_present,
                    "the events of a frame run after its presentation");
        fuzz::check(target_.circles == rings_ * target_.frames,
                    "each frame draws one circle a ring");
        return run_.drawing();
    }
    void wait(std::int64_t timeout_ns) override {
        fuzz::check(timeout_ns >= 0 || !run_.drawing(), "a drawing run waits with a timeout");
        fuzz::check(timeout_ns <= 1'000'000'000, "no frame waits longer than a second");
        clock_.now += timeout_ns;
    }

  private:
    const Saver_Run& run_;
    fakes::Fake_Clock& clock_;
    const Counting_Target& target_;
    std::size_t rings_;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Scratch::get().put(
        "Spirelle.ini", std::string_view(reinterpret_cast<const char*>(data), size));

    const Settings s = Load_Settings({path, ""});
    fuzz::check(s.Frame_Rate >= 0 && s.Frame_Rate <= 1000, "the frame rate is 0 to 1000");
    fuzz::check(s.BGM_Kind != 2 || !s.BGM_File.empty(), "music from a file names the file");

    fakes::Fake_Clock clock;
    Saver_Run run(s, clock,
                  {.period = Frame_Period::per_second(s.Frame_Rate), .frame_limit = Frames});
    Raster picture(Width, Height);
    picture.fill(s.background());
    Counting_Target target(picture);
    run.add_field(target, Width, Height);
    const std::size_t rings = s.Tube_Count > 0 ? static_cast<std::size_t>(s.Tube_Count) : 0;
    fuzz::check(static_cast<std::size_t>(run.field(0).tube_count()) == rings,
                "the field has Tube_Count rings");
    Clock_Events events(run, clock, target, rings);
    run.run(events);
    fuzz::check(target.frames == static_cast<std::size_t>(Frames) && run.stats().frames == Frames,
                "the run presents its frame limit of frames");
    const std::int64_t paced_span =
        s.Frame_Rate > 0 ? (Frames - 1) * 1'000'000'000LL / s.Frame_Rate : 0;
    fuzz::check(run.stats().end_ns - run.stats().start_ns >= paced_span,
                "paced frames are no closer than the frame rate allows");
    return 0;
}
