#include <charconv>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/colour.h"
#include "saver/raster.h"
#include "saver/saver_run.h"
#include "settings/convert.h"
#include "tool/png_writer.h"
#include "tool/verbs.h"

namespace spirelle::tool {

namespace {

// The largest picture render makes: 2^27 pixels (512 MiB of 32-bit pixels, then
// 384 MiB of RGB for the PNG).
constexpr std::int64_t Max_Render_Pixels = std::int64_t(1) << 27;

struct Field_Args {
    std::string ini;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int64_t frames = -1;
    std::string out;
    // render's --also: further fields, drawn after the first in every frame from the
    // run's one generator, as the saver draws the monitors beyond the primary.
    std::vector<std::pair<std::int16_t, std::int16_t>> also;
    // render's --seed: the generator's start as the Linux program's --seed gives it.
    std::uint32_t random = Random::Fixed_Start;
    // render's --field: the field whose picture is written (1: --size's, 2: the first --also's,
    // ...).
    std::size_t field = 1;
};

// "WxH", each side 1 to Max_Field_Side.
std::optional<std::pair<std::int16_t, std::int16_t>> field_size(std::string_view v) {
    const auto size = plain_size(v, Max_Field_Side);
    if (!size) return std::nullopt;
    return std::pair{static_cast<std::int16_t>(size->width),
                     static_cast<std::int16_t>(size->height)};
}

// Parses the arguments of render (with_out) or trace; a message on error.
std::optional<std::string> parse(const Args& args, bool with_out, const std::string& verb,
                                 Field_Args& out) {
    bool have_size = false, have_ini = false, have_out = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool known =
            a == "--ini" || a == "--size" || a == "--frames" ||
            (with_out && (a == "--out" || a == "--also" || a == "--seed" || a == "--field"));
        if (!known) return verb + ": unknown argument '" + a + "'";
        if (i + 1 >= args.size() || args[i + 1].empty()) return verb + ": " + a + " needs a value";
        const std::string& v = args[++i];
        if (a == "--ini") {
            if (have_ini) return verb + ": --ini given twice";
            have_ini = true;
            out.ini = v;
        } else if (a == "--out") {
            if (have_out) return verb + ": --out given twice";
            have_out = true;
            out.out = v;
        } else if (a == "--field") {
            const auto n = plain_whole_number(v, 1, 1000);
            if (!n)
                return verb + ": --field must be a whole number from 1 to 1000, not '" + v + "'";
            out.field = static_cast<std::size_t>(*n);
        } else if (a == "--seed") {
            const auto n = plain_whole_number(v, 0, 0xFFFFFFFF);
            if (!n)
                return verb + ": --seed must be a whole number from 0 to 4294967295, not '" + v +
                       "'";
            out.random = seed_state(static_cast<std::uint32_t>(*n));
        } else if (a == "--size" || a == "--also") {
            if (a == "--size" && have_size) return verb + ": --size given twice";
            const auto size = field_size(v);
            if (!size)
                return verb + ": " + a + " must be WxH, each 1 to " +
                       std::to_string(Max_Field_Side) + " pixels, not '" + v + "'";
            if (a == "--also") {
                out.also.push_back(*size);
            } else {
                have_size = true;
                out.width = size->first;
                out.height = size->second;
            }
        } else {
            if (out.frames >= 0) return verb + ": --frames given twice";
            const auto n = plain_whole_number(v, 0, Max_Frames);
            if (!n) return verb + ": " + whole_number_message("frames", 0, Max_Frames, v);
            out.frames = *n;
        }
    }
    if (!have_size) return verb + ": --size WxH is required";
    if (out.frames < 0) return verb + ": --frames N is required";
    if (with_out && !have_out) return verb + ": --out FILE.png is required";
    if (out.field > out.also.size() + 1)
        return verb + ": --field " + std::to_string(out.field) + " names no field (there are " +
               std::to_string(out.also.size() + 1) + ")";
    return std::nullopt;
}

// Prints each circle as "frame ring x y r color", a frame's lines at once when
// it is presented. Pass 2 hands the rings to the surface in number order, one
// circle each, so the ring is the circle's place in the frame.
class Trace_Target final : public Frame_Target, private Surface {
  public:
    explicit Trace_Target(std::FILE* to) : to_(to) {}
    Surface& surface() override { return *this; }
    void present() override {
        failed_ = failed_ || std::fwrite(text_.data(), 1, text_.size(), to_) != text_.size();
        text_.clear();
        ++frame_;
        ring_ = 0;
    }
    bool failed() const { return failed_; }

  private:
    void circle(float x, float y, float r, Colour colour) override {
        ++ring_;
        char line[128];
        const int n = std::snprintf(line, sizeof line, "%lld %d %.9g %.9g %.9g %lu\n",
                                    static_cast<long long>(frame_), ring_, static_cast<double>(x),
                                    static_cast<double>(y), static_cast<double>(r),
                                    static_cast<unsigned long>(colour));
        text_.append(line, static_cast<std::size_t>(n));
    }

    std::FILE* to_;
    std::int64_t frame_ = 1;
    int ring_ = 0;
    std::string text_;
    bool failed_ = false;
};

// No events: the run ends when its field stops at the frame limit, or when a
// frame cannot be written.
class Until_Limit final : public Run_Events {
  public:
    Until_Limit(const Saver_Run& run, const Trace_Target* trace) : run_(run), trace_(trace) {}
    bool let_events_run() override { return run_.drawing() && !(trace_ && trace_->failed()); }
    void wait(std::int64_t) override {}

  private:
    const Saver_Run& run_;
    const Trace_Target* trace_;
};

// The frames of the settings on the target, unpaced, --frames of them; the
// fields of --also on the targets given for them, after the first.
void run_frames(const Settings& settings, const Field_Args& fa, Frame_Target& target,
                const Trace_Target* trace = nullptr, std::vector<Kept_Target>* also = nullptr) {
    Steady_Clock clock; // the frames are unpaced; the clock only times them
    Saver_Run run(settings, clock,
                  {.period = {}, .frame_limit = fa.frames, .random = Random{fa.random}});
    run.add_field(target, fa.width, fa.height);
    if (also)
        for (std::size_t i = 0; i < also->size(); ++i)
            run.add_field((*also)[i], fa.also[i].first, fa.also[i].second);
    Until_Limit events(run, trace);
    run.run(events);
}

} // namespace

int render_verb(const Args& args) {
    Field_Args fa;
    if (const auto error = parse(args, true, "render", fa)) return usage_error(*error);
    std::int64_t pixels = std::int64_t(fa.width) * fa.height;
    for (const auto& [w, h] : fa.also)
        pixels += std::int64_t(w) * h;
    if (pixels > Max_Render_Pixels)
        return usage_error("render: --size and --also are larger than " +
                           std::to_string(Max_Render_Pixels) + " pixels");
    const Settings settings = load_tool_settings(fa.ini);
    try {
        Raster picture(fa.width, fa.height);
        picture.fill(settings.background());
        Kept_Target target(picture);
        // The further fields' pictures are drawn and dropped: they only take
        // their turns of the generator.
        std::vector<Raster> others;
        std::vector<Kept_Target> also;
        others.reserve(fa.also.size());
        also.reserve(fa.also.size());
        for (const auto& [w, h] : fa.also) {
            Raster& other = others.emplace_back(w, h);
            other.fill(drawn_colour(settings.Ring_Color[2]));
            also.emplace_back(other);
        }
        run_frames(settings, fa, target, nullptr, &also);
        const Raster& shown = fa.field == 1 ? picture : others[fa.field - 2];
        const std::string error = write_png(fa.out, shown.width(), shown.height(), shown.rgb());
        if (!error.empty()) {
            std::fprintf(stderr, "spirelle-tool: render: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::bad_alloc&) {
        std::fputs("spirelle-tool: render: not enough memory for the picture\n", stderr);
        return 1;
    }
    return 0;
}

int trace_verb(const Args& args) {
    Field_Args fa;
    if (const auto error = parse(args, false, "trace", fa)) return usage_error(*error);
    const Settings settings = load_tool_settings(fa.ini);
    Trace_Target trace(stdout);
    run_frames(settings, fa, trace, &trace);
    if (trace.failed()) return 1;
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

} // namespace spirelle::tool
