#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/random.h"
#include "saver/frame_pacer.h"
#include "saver/ring_field.h"
#include "seams/clock.h"
#include "seams/frame_target.h"
#include "settings/settings.h"

// One run of the saver: its ring fields, the generator they draw from, the
// frame pacing, the frame limit, the warm-up and the statistics of the frame
// log. The Windows saver, the Linux program, spirelle-tool render and trace,
// the benchmark and the fuzz target step their frames through it. A front end
// gives it a frame target for each field (seams/frame_target.h) and calls
// advance() whenever the time it asked for has come or its events may have
// changed something; the waiting is the front end's.
//
// advance(now): the twirl of the last frame turns (after the events that came
// since it was shown), then, when a frame is due, every field that draws steps
// (births, flight, one circle a ring, on its target's surface) and every
// target is presented once. It returns when it wants to be called next, on
// the run's clock, or that it is idle: nothing will be due until the front end
// tells it something (set_paused, restart_field, add_field) or a busy target
// is done. The front end tells the run of a new size or a pause between two
// calls, never from inside the run's calls to it.
//
// A front end that waits on its own events has this loop; run() is it, for
// front ends whose events tell the run nothing:
//     Saver_Run run(settings, clock, options);
//     run.add_field(target, width, height);
//     run.advance(clock.now_ns(), events);
//     while (events.let_events_run()) {
//         <tell the run what the events brought>
//         const Run_Step step = run.advance(clock.now_ns(), events);
//         if (!step.drew) run.wait(step, events); // events.wait, counted
//     }
//     run.end(clock.now_ns());
//     text = frame_log_text(run.stats()) + front end's lines;
namespace spirelle {

struct Run_Options {
    Frame_Period period;             // of 0 ns: unpaced
    std::int64_t frame_limit = -1;   // frames a field draws from its start, then stops; < 0: none
    std::int64_t warm_frames = 0;    // drawn at a field's start, before anything is presented
    std::int64_t steady_after_s = 0; // > 0: the statistics also count from this many seconds on
    Random random{};                 // the generator's start
};

// What the run tells a front end as it advances. Neither may call the run.
class Run_Notices {
  public:
    virtual ~Run_Notices() = default;
    // The first frame has been presented: the seconds from the program's start
    // to now, as the front end counts them; negative when it cannot tell.
    virtual double first_frame_shown() { return -1; }
    // No field draws any more because of the frame limit (after the frame
    // that reached it, or at once for a limit of 0); the pictures stay.
    virtual void frame_limit_reached() {}
};

// The events and the wait of a front end that waits on its events.
class Run_Events : public Run_Notices {
  public:
    // Lets every pending event run, once; false when the run is to end.
    virtual bool let_events_run() = 0;
    // Returns once an event may be pending or timeout_ns has passed (negative:
    // no timeout). Events are let run after it.
    virtual void wait(std::int64_t timeout_ns) = 0;
};

// What advance() asks for next.
struct Run_Step {
    bool drew = false;        // a frame was drawn and presented
    bool idle = false;        // nothing is due until the front end tells the run something
    std::int64_t next_ns = 0; // not idle: when to call again (the past: at once)
};

struct Run_Stats {
    long long frames = 0;             // frames presented (warm-up frames are not)
    std::int64_t start_ns = 0;        // the first advance()
    std::int64_t end_ns = 0;          // the frame limit, or end()
    std::int64_t waited_ns = 0;       // spent in the front end's waits
    std::int64_t overslept_ns = 0;    // of that, past the frame times the waits were for
    long long late_frames = 0;        // frames that started more than a period late
    double first_frame_s = -1;        // first_frame_shown()
    long long steady_from_frame = -1; // the first frame after steady_after_s, once there
    std::int64_t steady_from_ns = 0;
    std::int64_t steady_from_waited_ns = 0; // waited_ns then
};

// The lines of the frame log that the run fills (frames, seconds, waited,
// overslept, late_frames, first_frame, and steady_frames, steady_seconds and steady_waited once the
// steady state was reached), "name value" a line. A front end appends its own with log_line.
std::string frame_log_text(const Run_Stats& stats);
std::string log_line(std::string_view name, std::string_view value);
std::string log_line(std::string_view name, std::initializer_list<long long> numbers);

// A count from a developer's switch: a whole number of decimal digits up to
// 1000000000, else 0 (an empty or unreadable switch is the same as none).
long long switch_count(std::string_view text);

class Saver_Run {
  public:
    Saver_Run(const Settings& settings, Clock& clock, Run_Options options);
    Saver_Run(const Saver_Run&) = delete;
    Saver_Run& operator=(const Saver_Run&) = delete;

    // A field of width x height pixels drawn on the target, which must stay
    // valid while the field is on it; it draws its warm-up frames now. The
    // fields draw in the order they were added, from one generator. Returns
    // the field's index.
    std::size_t add_field(Frame_Target& target, std::int16_t width, std::int16_t height);
    // The field starts afresh (a window of a new size): new rings on the given
    // target, the generator back at its start (it is the run's one, which
    // every field draws from), the warm-up and the frame limit counted anew,
    // as if the program had just started.
    void restart_field(std::size_t index, Frame_Target& target, std::int16_t width,
                       std::int16_t height);

    // One field of a new set (the monitors changed): an old field that goes
    // on, on the given target (its rings, frames and limit as they were), or
    // a new one of width x height that starts there (its warm-up drawn now,
    // the generator going on).
    struct Field_Plan {
        std::optional<std::size_t> kept = std::nullopt; // the old field's index; none: a new field
        Frame_Target* target = nullptr;
        std::int16_t width = 0, height = 0; // a new field's size
    };
    // The run's fields become these, in this order; the old fields not named
    // go. An old index named twice or out of range starts a new field.
    void rearrange_fields(std::span<const Field_Plan> plan);

    // While paused (a window that cannot be seen) nothing is drawn and the run
    // is idle; afterwards it goes on where it stopped.
    void set_paused(bool paused) { paused_ = paused; }

    // What is due at now_ns (the run's clock), and when to call again.
    Run_Step advance(std::int64_t now_ns, Run_Notices& notices);
    Run_Step advance(std::int64_t now_ns);
    // Waits through events.wait for what the step asks (its time, or without
    // a timeout when idle) and counts the wait in the statistics.
    void wait(const Run_Step& step, Run_Events& events);
    // A wait the front end made its own way, of waited_ns for a frame time
    // timeout_ns away (negative: for events alone).
    void count_wait(std::int64_t waited_ns, std::int64_t timeout_ns);
    // The run is over: the statistics end now, unless the frame limit ended them.
    void end(std::int64_t now_ns);

    // The loop above, until the events end the run.
    void run(Run_Events& events);
    // One frame of every field that draws, presented, and the twirl, without
    // pacing or events (the benchmark, the fuzz target).
    void step();

    // True while some field still draws (none failed or reached the limit).
    bool drawing() const;
    bool paced() const { return pacer_.paced(); }
    const Run_Stats& stats() const { return stats_; }
    std::size_t field_count() const { return fields_.size(); }
    const Ring_Field& field(std::size_t index) const { return fields_[index].field; }
    Frame_Target& target(std::size_t index) const { return *fields_[index].target; }

  private:
    struct Run_Field {
        Ring_Field field;
        Frame_Target* target = nullptr;
        std::int64_t frames = 0; // drawn since the field's start, warm-up included
        bool failed = false;     // a frame threw: the picture stays as it is
        bool drew = false;       // in the frame under way: its twirl turns after the events
    };

    bool field_draws(const Run_Field& f) const;
    bool ready() const; // drawing, not paused, and no target busy
    void start(Run_Field& f, Frame_Target& target, std::int16_t width, std::int16_t height);
    void list_targets();
    void frame(std::int64_t now_ns, Run_Notices* notices);
    void twirl();
    bool limit_reached() const;
    void tell_limit(Run_Notices& notices);

    Settings settings_;
    Clock& clock_;
    Run_Options options_;
    Frame_Pacer pacer_;
    Random random_;
    std::vector<Run_Field> fields_;
    std::vector<Frame_Target*> targets_; // each once, in the order of the fields
    Run_Stats stats_;
    bool paused_ = false;
    bool limit_told_ = false;
    bool begun_ = false; // advance() has been called
};

} // namespace spirelle
