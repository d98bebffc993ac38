#include "linux/driver.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "linux/home_file.h"
#include "linux/xscreensaver_list.h"
#include "platform/posix/stop_signals.h"
#include "saver/ring_field.h"
#include "saver/run_switches.h"
#include "saver/saver_run.h"
#include "settings/settings.h"
#include "settings/settings_report.h"

namespace spirelle {

using posix::Stop_Signals;

void say(const std::string& message) { std::fprintf(stderr, "spirelle: %s\n", message.c_str()); }

std::size_t choose_back_end(const std::vector<Claim>& claims) {
    for (const Claim strongest : {Claim::By_Option, Claim::By_Environment})
        for (std::size_t i = 0; i < claims.size(); ++i)
            if (claims[i] == strongest) return i;
    return 0;
}

namespace {

constexpr int Usage_Status = 2;

int fail(int status, const std::string& message) {
    say(message);
    return status;
}

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

Measuring measuring_from_environment() {
    const Run_Switches run = read_run_switches(
        [](std::string_view name) { return environment(std::string(name).c_str()); });
    Measuring m;
    const std::string push = environment("SPIRELLE_PUSH");
    m.whole_push = push == "whole";
    m.try_shared = push != "put";
    m.warm_frames = run.warm_frames;
    m.steady_after_s = run.steady_after_s;
    m.frame_log = run.frame_log;
    return m;
}

// Frames per second over at least half a second, for --fps.
class Fps_Meter {
  public:
    void frame(std::int64_t now_ns) {
        if (frames_ == 0 && since_ns_ == 0) since_ns_ = now_ns;
        ++frames_;
        const std::int64_t span = now_ns - since_ns_;
        if (span < 500'000'000) return;
        length_ = std::snprintf(text_, sizeof text_, "%.1f fps",
                                static_cast<double>(frames_) * 1e9 / static_cast<double>(span));
        frames_ = 0;
        since_ns_ = now_ns;
    }
    std::string_view text() const { return {text_, static_cast<std::size_t>(length_)}; }

  private:
    std::int64_t since_ns_ = 0;
    long frames_ = 0;
    char text_[32] = "";
    int length_ = 0;
};

// Every colour the program shows: the background first, the palette, and the
// white and black of the frame rate's text.
Shown_Colours shown_colours(const Settings& settings) {
    Shown_Colours c;
    c.background = settings.background();
    c.all.push_back(c.background);
    const std::vector<Colour> palette =
        build_palette(settings.Ring_Color[0], settings.Ring_Color[1], settings.Wave_Len);
    c.all.insert(c.all.end(), palette.begin(), palette.end());
    c.all.push_back(0xFFFFFF);
    c.all.push_back(0x000000);
    return c;
}

// The run over the back end: the back end's events and wait are the run's,
// and its outputs' targets carry the fields. What the back end tells its host
// (a new size, an output gone, a pause) waits until the run's step is over
// and is told to the run between two steps, never from inside its calls.
class Driver final : public Run_Events, public Back_End_Host {
  public:
    Driver(Back_End& back_end, const Settings& settings, const Linux_Options& options,
           const Measuring& measuring, Stop_Signals& signals, std::uint32_t random_state)
        : back_end_(back_end), options_(options), measuring_(measuring), signals_(signals),
          run_(settings, clock_,
               Run_Options{.period = linux_frame_period(options, settings),
                           .frame_limit = options.frames,
                           .warm_frames = measuring.warm_frames,
                           .steady_after_s = measuring.steady_after_s,
                           .random = Random{random_state}}) {
        changes_.reserve(8);
    }

    // Runs until an end; the exit status (0 for every quiet end).
    int run() {
        back_end_.start(*this);
        apply_events();
        // The events that came before the first frame (a size, a covered window).
        if (!let_events_run()) return back_end_.status();
        apply_events();
        run_.advance(clock_.now_ns(), *this);
        while (let_events_run()) {
            apply_events();
            const Run_Step step = run_.advance(clock_.now_ns(), *this);
            if (!step.drew) run_.wait(step, *this);
        }
        run_.end(clock_.now_ns());
        return back_end_.status();
    }

    void write_log() const {
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(measuring_.frame_log.c_str(), "w"),
                                                std::fclose);
        if (!f) return;
        const std::string text = frame_log_text(run_.stats()) + back_end_.log_lines();
        std::fputs(text.c_str(), f.get());
    }

    bool let_events_run() override { return back_end_.let_events_run(*this); }
    void wait(std::int64_t timeout_ns) override { back_end_.wait(timeout_ns, signals_.fd()); }

    void start_field(std::size_t output, Frame_Target& target, std::int16_t width,
                     std::int16_t height) override {
        changes_.push_back({Change::Start, output, &target, width, height, false});
    }
    void end_field(std::size_t output) override {
        changes_.push_back({Change::End, output, nullptr, 0, 0, false});
    }
    void set_paused(bool paused) override {
        changes_.push_back({Change::Pause, 0, nullptr, 0, 0, paused});
    }
    void frame_shown() override {
        if (options_.show_fps) fps_.frame(clock_.now_ns());
    }
    std::string_view fps_text() const override {
        return options_.show_fps ? fps_.text() : std::string_view{};
    }
    bool fps_shown() const override { return options_.show_fps; }
    bool stop_requested() override { return signals_.received(); }

  private:
    // What the back end told the host, kept for the run until its step is over.
    struct Change {
        enum Kind { Start, End, Pause } kind;
        std::size_t output;
        Frame_Target* target;
        std::int16_t width, height;
        bool paused;
    };

    // Tells the run what the back end's events changed, in their order.
    void apply_events() {
        for (const Change& c : changes_) {
            switch (c.kind) {
            case Change::Start:
                start_on(c.output, *c.target, c.width, c.height);
                break;
            case Change::End:
                if (c.output < fields_.size() && fields_[c.output]) drop_field(c.output);
                break;
            case Change::Pause:
                run_.set_paused(c.paused);
                break;
            }
        }
        changes_.clear(); // its room stays: a frame allocates nothing
    }

    // The output's field leaves the run (its output went): the others go on as
    // they are, and nothing is drawn for the one gone.
    void drop_field(std::size_t output) {
        const std::size_t gone = *fields_[output];
        plans_.clear();
        for (std::size_t i = 0; i < run_.field_count(); ++i)
            if (i != gone) plans_.push_back({.kept = i, .target = &run_.target(i)});
        run_.rearrange_fields(plans_);
        fields_[output].reset();
        for (std::optional<std::size_t>& f : fields_)
            if (f && *f > gone) --*f;
    }

    void start_on(std::size_t output, Frame_Target& target, std::int16_t width,
                  std::int16_t height) {
        if (output >= fields_.size()) fields_.resize(output + 1);
        std::optional<std::size_t>& field = fields_[output];
        if (field) {
            run_.restart_field(*field, target, width, height);
        } else {
            // A field whose start ran short of memory is in the run all the
            // same, and starts again on the next call.
            field = run_.field_count();
            try {
                run_.add_field(target, width, height);
            } catch (...) {
                if (run_.field_count() <= *field) field.reset();
                throw;
            }
        }
        if (measuring_.warm_frames > 0 && !measuring_.frame_log.empty()) write_log();
    }

    Back_End& back_end_;
    const Linux_Options& options_;
    const Measuring& measuring_;
    Stop_Signals& signals_;
    Steady_Clock clock_;
    Saver_Run run_;
    std::vector<std::optional<std::size_t>> fields_; // the run's field of each output
    std::vector<Saver_Run::Field_Plan> plans_;
    Fps_Meter fps_;
    std::vector<Change> changes_;
};

// One line for each value typed wrong; on a window of its own the first of
// them ends the program instead. False when it is to end.
bool report(const std::vector<Option_Problem>& problems, bool lenient) {
    if (problems.empty()) return true;
    if (!lenient) {
        fail(Usage_Status, problems.front().message);
        return false;
    }
    for (const Option_Problem& p : problems)
        std::fprintf(stderr, "spirelle: warning: %s\n", option_warning(p).c_str());
    return true;
}

// Adds the program to the list of ~/.xscreensaver (made when missing), keeping
// every line there; a program listed already changes nothing.
int add_to_xscreensaver() {
    const std::string home = environment("HOME");
    if (home.empty() || home.front() != '/') return fail(1, "HOME is not set to a folder");
    const std::string path = home + "/.xscreensaver";
    std::string text, error;
    if (!read_home_file(path, text, error)) return fail(1, error);
    const std::optional<std::string> listed = xscreensaver_with(text, Xscreensaver_Command);
    if (!listed) {
        std::printf("spirelle: %s lists spirelle already; nothing changed\n", path.c_str());
        return 0;
    }
    if (!replace_home_file(path, *listed, error)) return fail(1, error);
    std::printf("spirelle: added '%s' to the programs of %s\n",
                std::string(Xscreensaver_Command).c_str(), path.c_str());
    return 0;
}

std::uint64_t wall_clock_ns() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(t.tv_nsec);
}

} // namespace

int run_linux_program(const std::vector<std::string>& args, std::span<Back_End* const> back_ends) {
    if (back_ends.empty()) return fail(1, "this build has no way to draw");
    std::vector<const Option_Group*> groups;
    for (const Back_End* b : back_ends)
        groups.push_back(&b->options());
    Linux_Parse parsed = parse_linux_options(args, groups);
    if (!parsed.error.empty()) return fail(Usage_Status, parsed.error);
    const Linux_Options& options = parsed.options;
    if (options.help) {
        std::string targets, taken;
        for (const Back_End* b : back_ends) {
            targets += b->usage_targets();
            taken += b->usage_taken();
        }
        std::fputs(linux_usage(targets, taken).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts(linux_version().c_str());
        return 0;
    }
    if (options.add_to_xscreensaver) return add_to_xscreensaver();
    std::vector<Claim> claims;
    for (Back_End* b : back_ends)
        claims.push_back(b->resolve());
    Back_End& back_end = *back_ends[choose_back_end(claims)];
    if (!report(parsed.problems, back_end.target_given())) return Usage_Status;

    Stop_Signals signals; // from here on, SIGTERM and SIGINT end the program quietly
    if (!signals.ok()) return fail(1, "cannot wait for signals");

    // Ends the back end on every way out, before the signals' handlers go.
    struct Ending {
        Back_End& back_end;
        ~Ending() { back_end.end(); }
    } ending{back_end};
    std::string error;
    if (!back_end.connect(error)) return fail(Usage_Status, error);

    const std::string settings_path =
        options.read_settings_file
            ? linux_settings_path(environment("XDG_CONFIG_HOME"), environment("HOME"))
            : std::string();
    if (!settings_path.empty())
        for (const std::string& line : settings_file_report(settings_path, Missing_File::Silent))
            std::fprintf(stderr, "spirelle: warning: %s\n", line.c_str());
    Settings settings = Load_Settings({settings_path, {}});
    const std::vector<Option_Problem> colour_problems =
        apply_linux_options(settings, options, [&back_end](const std::string& name) {
            return back_end.lookup_colour(name);
        });
    if (!report(colour_problems, back_end.target_given())) return Usage_Status;

    const Measuring measuring = measuring_from_environment();
    if (const int status =
            back_end.open(options, settings, shown_colours(settings), measuring, error))
        return fail(status, error);

    // Declared after `ending`, so gone before the back end's targets are.
    Driver driver(back_end, settings, options, measuring, signals,
                  linux_random_state(options, back_end.daemon_surface(), wall_clock_ns()));
    const int status = driver.run();
    if (!measuring.frame_log.empty()) driver.write_log();
    if (signals.received()) {
        // A stop waits on the display server for nothing: it may be what does
        // not answer. Everything of ours on it goes with the connection, and
        // shared memory is already marked for removal.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace spirelle
