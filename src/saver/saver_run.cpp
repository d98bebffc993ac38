/*
 * Steps ring fields frame by frame against a clock and keeps the counts the frame log prints.
 * advance() is the centre: it turns the rings drawn last time, checks the frame limit, asks the
 * pacer whether a frame is due, then draws and presents through frame(). Each field's drew flag
 * carries the pending twirl from one call to the next. The fields share one generator, so the
 * order they draw in affects the pictures. run() alternates events, advance() and waits until the
 * events end it.
 */
#include "saver/saver_run.h"

#include <algorithm>
#include <cstdio>

namespace spirelle {

namespace {

constexpr double Ns_Per_S = 1e9;
constexpr long long Max_Switch_Count = 1'000'000'000;

std::string seconds_text(std::int64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(ns) / Ns_Per_S);
    return text;
}

} // namespace

std::string log_line(std::string_view name, std::string_view value) {
    std::string line(name);
    line += ' ';
    line += value;
    line += '\n';
    return line;
}

std::string log_line(std::string_view name, std::initializer_list<long long> numbers) {
    std::string values;
    for (const long long n : numbers) {
        if (!values.empty()) values += ' ';
        values += std::to_string(n);
    }
    return log_line(name, values);
}

std::string frame_log_text(const Run_Stats& stats) {
    char first[32];
    std::snprintf(first, sizeof first, "%.6f", stats.first_frame_s);
    std::string text = log_line("frames", {stats.frames}) +
                       log_line("seconds", seconds_text(stats.end_ns - stats.start_ns)) +
                       log_line("waited", seconds_text(stats.waited_ns)) +
                       log_line("overslept", seconds_text(stats.overslept_ns)) +
                       log_line("late_frames", {stats.late_frames}) +
                       log_line("first_frame", first);
    // steady_from_frame stays at -1 until the steady state is reached. The steady figures are
    // differences from the values stored then: 100 frames with the mark at 40 give 60.
    if (stats.steady_from_frame >= 0)
        text +=
            log_line("steady_frames", {stats.frames - stats.steady_from_frame}) +
            log_line("steady_seconds", seconds_text(stats.end_ns - stats.steady_from_ns)) +
            log_line("steady_waited", seconds_text(stats.waited_ns - stats.steady_from_waited_ns));
    return text;
}

long long switch_count(std::string_view text) {
    if (text.empty()) return 0;
    long long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
        // Checked after every digit, so n is at most 1000000000 before the next multiplication and
        // cannot overflow however long the text is.
        if (n > Max_Switch_Count) return 0;
    }
    return n;
}

Saver_Run::Saver_Run(const Settings& settings, Clock& clock, Run_Options options)
    : settings_(settings), clock_(clock), options_(options), pacer_(clock, options.period),
      random_(options.random) {}

std::size_t Saver_Run::add_field(Frame_Target& target, std::int16_t width, std::int16_t height) {
    fields_.emplace_back();
    start(fields_.back(), target, width, height);
    return fields_.size() - 1;
}

void Saver_Run::restart_field(std::size_t index, Frame_Target& target, std::int16_t width,
                              std::int16_t height) {
    random_ = options_.random;
    limit_told_ = false;
    start(fields_[index], target, width, height);
}

// The field set up as at a program's start, on its target, and its warm-up
// drawn there; the list of targets to present follows the fields.
void Saver_Run::start(Run_Field& f, Frame_Target& target, std::int16_t width, std::int16_t height) {
    f.field = set_up_ring_field(settings_, width, height);
    f.target = &target;
    f.frames = 0;
    f.failed = false;
    f.drew = false;
    // Rebuilt from all fields, since the field's former target may no longer be used by any of
    // them; two fields on one target leave one entry.
    targets_.clear();
    for (const Run_Field& each : fields_)
        if (std::find(targets_.begin(), targets_.end(), each.target) == targets_.end())
            targets_.push_back(each.target);
    // Warm-up frames count towards the frame limit: 5 of them with a limit of 3 draw 3, and the
    // field has stopped before any frame is presented. The twirl follows at once and drew stays
    // false, so the next twirl() does not turn these rings twice.
    for (std::int64_t k = 0; k < options_.warm_frames && field_draws(f); ++k) {
        try {
            draw_frame(f.field, random_, target.surface());
        } catch (...) {
            f.failed = true;
        }
        twirl_step(f.field, settings_.Twirl_Auto);
        ++f.frames;
    }
}

bool Saver_Run::field_draws(const Run_Field& f) const {
    return !f.failed && (options_.frame_limit < 0 || f.frames < options_.frame_limit);
}

bool Saver_Run::drawing() const {
    return std::any_of(fields_.begin(), fields_.end(),
                       [this](const Run_Field& f) { return field_draws(f); });
}

bool Saver_Run::ready() const {
    if (paused_ || !drawing()) return false;
    return std::none_of(targets_.begin(), targets_.end(),
                        [](const Frame_Target* t) { return t->busy(); });
}

void Saver_Run::frame(std::int64_t now, Run_Notices* notices) {
    pacer_.frame_started(now);
    stats_.late_frames = pacer_.late_frames();
    for (Run_Field& f : fields_) {
        // Noted before drawing, since a throw or the last frame allowed makes field_draws false;
        // the target is still presented and the rings still turn for this frame.
        f.drew = field_draws(f);
        if (!f.drew) continue;
        try {
            draw_frame(f.field, random_, f.target->surface());
        } catch (...) {
            // This field's picture stays as it is; the others and the events go on.
            f.failed = true;
        }
        ++f.frames;
    }
    for (Frame_Target* t : targets_) {
        const bool drawn_on = std::any_of(fields_.begin(), fields_.end(), [t](const Run_Field& f) {
            return f.drew && f.target == t;
        });
        if (drawn_on) t->present();
    }
    ++stats_.frames;
    if (stats_.frames == 1 && notices) stats_.first_frame_s = notices->first_frame_shown();
    // Marked once, after presenting, with the clock read again because drawing took time. The
    // count already includes this frame, so the steady figures begin with the next.
    if (stats_.steady_from_frame < 0 && options_.steady_after_s > 0) {
        const std::int64_t shown = clock_.now_ns();
        if (shown - stats_.start_ns >= options_.steady_after_s * 1'000'000'000) {
            stats_.steady_from_frame = stats_.frames;
            stats_.steady_from_ns = shown;
            stats_.steady_from_waited_ns = stats_.waited_ns;
        }
    }
}

void Saver_Run::twirl() {
    for (Run_Field& f : fields_) {
        if (f.drew) twirl_step(f.field, settings_.Twirl_Auto);
        // Cleared so that further advance() calls made before the next frame do not turn the rings
        // again.
        f.drew = false;
    }
}

// The frame limit is told once, when the last field it stops has stopped.
bool Saver_Run::limit_reached() const {
    return options_.frame_limit >= 0 && !drawing() &&
           std::any_of(fields_.begin(), fields_.end(), [this](const Run_Field& f) {
               // A run whose fields all failed has stopped too, but not by the limit; one field
               // that reached it is enough.
               return !f.failed && f.frames >= options_.frame_limit;
           });
}

void Saver_Run::tell_limit(Run_Notices& notices) {
    if (limit_told_ || !limit_reached()) return;
    limit_told_ = true;
    stats_.end_ns = clock_.now_ns();
    notices.frame_limit_reached();
}

void Saver_Run::step() {
    if (!drawing()) return;
    frame(clock_.now_ns(), nullptr);
    twirl();
}

// The twirl of the frame before turns only now, so that the front end's events
// in between saw the field as it was drawn (a field started afresh meanwhile
// has none to turn). Then the frame limit, which a restarted field may have
// reached at once.
Run_Step Saver_Run::advance(std::int64_t now, Run_Notices& notices) {
    if (!begun_) {
        begun_ = true;
        stats_.start_ns = now;
    }
    twirl();
    tell_limit(notices); // a limit of 0 draws nothing
    if (!ready()) return {.idle = true};
    // On an early call nothing is drawn and the remaining time becomes a point on the clock: 4 ms
    // left at 100 ms asks for 104 ms.
    if (const std::int64_t left = pacer_.wait_ns(now); left > 0) return {.next_ns = now + left};
    frame(now, &notices);
    tell_limit(notices);
    if (!ready()) return {.drew = true, .idle = true};
    return {.drew = true, .next_ns = pacer_.paced() ? pacer_.next_deadline_ns() : now};
}

Run_Step Saver_Run::advance(std::int64_t now) {
    Run_Notices none;
    return advance(now, none);
}

void Saver_Run::count_wait(std::int64_t waited_ns, std::int64_t timeout_ns) {
    stats_.waited_ns += waited_ns;
    // A 12 ms wait for a 10 ms timeout adds 2 ms; waking early adds nothing, and a wait without a
    // timeout has no time to overrun.
    if (timeout_ns >= 0) stats_.overslept_ns += std::max<std::int64_t>(0, waited_ns - timeout_ns);
}

void Saver_Run::wait(const Run_Step& step, Run_Events& events) {
    const std::int64_t before = clock_.now_ns();
    // A next_ns already past must become 0, as a negative timeout would wait for events alone.
    const std::int64_t timeout = step.idle ? -1 : std::max<std::int64_t>(0, step.next_ns - before);
    events.wait(timeout);
    count_wait(clock_.now_ns() - before, timeout);
}

void Saver_Run::end(std::int64_t now) {
    // Once the limit has been told it has set the end, so time spent showing the stopped picture
    // stays out of the seconds.
    if (!limit_told_) stats_.end_ns = now;
}

void Saver_Run::run(Run_Events& events) {
    advance(clock_.now_ns(), events);
    while (events.let_events_run()) {
        const Run_Step step = advance(clock_.now_ns(), events);
        if (!step.drew) wait(step, events);
    }
    end(clock_.now_ns());
}

} // namespace spirelle
