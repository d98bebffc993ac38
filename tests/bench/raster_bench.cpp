#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/midpoint.h"
#include "saver/raster.h"
#include "saver/saver_run.h"
#include "settings/settings.h"
#include "settings/settings_table.h"

// The ring field drawn by the software rasteriser against the plainest way to
// draw the same circles: a midpoint circle loop that sets one 32-bit pixel at a
// time, each checked against the picture's edges. At 1920 x 1080 with the
// settings the saver uses when no file exists, in the steady state (the field
// run for 3000 frames first, so the rings reach from the centre to the edges:
// the saver run's warm-up).
// Whole frames (the field's arithmetic and the drawing) and the drawing alone
// (the circles of 100 steady frames, recorded once) are measured both ways;
// scripts/bench prints the ratios.
namespace {

using namespace spirelle;

constexpr int Width = 1920, Height = 1080, Warm_Up_Frames = 3000;

// The plain way: centre and radius rounded to whole pixels, eight points a step.
class Midpoint_Surface : public Surface {
  public:
    Midpoint_Surface() : pixels_(std::size_t(Width) * Height) {}
    void circle(float x, float y, float r, Colour colour) override {
        bench::midpoint_circle(x, y, r, colour,
                               [this](int px, int py, std::uint32_t v) { plot(px, py, v); });
    }
    const std::uint32_t* data() const { return pixels_.data(); }

  private:
    void plot(int x, int y, std::uint32_t v) {
        if (x >= 0 && y >= 0 && x < Width && y < Height) pixels_[std::size_t(y) * Width + x] = v;
    }
    std::vector<std::uint32_t> pixels_;
};

struct Circle {
    float x, y, r;
    Colour colour;
};

class Recording_Surface : public Surface {
  public:
    void circle(float x, float y, float r, Colour colour) override {
        circles.push_back({x, y, r, colour});
    }
    std::vector<Circle> circles;
};

// Unpaced frames read no clock.
class Still_Clock : public Clock {
  public:
    std::int64_t now_ns() override { return 0; }
};

// Draws on whichever surface it is pointed at.
class Pointed_Target : public Frame_Target {
  public:
    explicit Pointed_Target(Surface& surface) : surface_(&surface) {}
    void point_at(Surface& surface) { surface_ = &surface; }
    Surface& surface() override { return *surface_; }
    void present() override {}

  private:
    Surface* surface_;
};

// A saver run of one field in the steady state on the surface, and the circles
// of its next 100 frames on request.
struct Steady_Field {
    Settings settings = default_settings();
    Still_Clock clock;
    Saver_Run run{settings, clock, {.period = {}, .warm_frames = Warm_Up_Frames}};
    Pointed_Target target;
    std::vector<Circle> circles;

    explicit Steady_Field(Surface& surface) : target(surface) {
        run.add_field(target, Width, Height);
    }
    void step() { run.step(); }
    void record() {
        Recording_Surface rec;
        target.point_at(rec);
        for (int f = 0; f < 100; ++f)
            step();
        circles = std::move(rec.circles);
    }
};

// The least time of the repetitions: the figure least disturbed by whatever
// else the machine runs.
double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void count_frames(benchmark::State& state, int circles_a_frame) {
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["circles"] = circles_a_frame;
}

void BM_Frame_Raster(benchmark::State& state) {
    Raster picture(Width, Height);
    picture.fill(default_settings().background());
    Steady_Field s(picture);
    for (auto _ : state) {
        s.step();
        benchmark::ClobberMemory();
    }
    count_frames(state, s.settings.Tube_Count);
}
BENCHMARK(BM_Frame_Raster)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", least);

void BM_Frame_Midpoint(benchmark::State& state) {
    Midpoint_Surface picture;
    Steady_Field s(picture);
    for (auto _ : state) {
        s.step();
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    count_frames(state, s.settings.Tube_Count);
}
BENCHMARK(BM_Frame_Midpoint)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", least);

// The drawing alone: one frame's circles a iteration, from the recorded ones.
template <typename S> void draw_recorded(benchmark::State& state, S& picture) {
    Recording_Surface nowhere;
    Steady_Field s(nowhere);
    s.record();
    const std::size_t per_frame = static_cast<std::size_t>(s.settings.Tube_Count);
    std::size_t at = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < per_frame; ++i, ++at) {
            if (at == s.circles.size()) at = 0;
            const Circle& c = s.circles[at];
            picture.circle(c.x, c.y, c.r, c.colour);
        }
        benchmark::ClobberMemory();
    }
    count_frames(state, s.settings.Tube_Count);
}

void BM_Draw_Raster(benchmark::State& state) {
    Raster picture(Width, Height);
    draw_recorded(state, picture);
}
BENCHMARK(BM_Draw_Raster)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", least);

void BM_Draw_Midpoint(benchmark::State& state) {
    Midpoint_Surface picture;
    draw_recorded(state, picture);
    benchmark::DoNotOptimize(picture.data());
}
BENCHMARK(BM_Draw_Midpoint)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", least);

// Hands the circles nowhere: the cost of passes 1 and 2 alone.
class Null_Surface : public Surface {
  public:
    void circle(float x, float y, float r, Colour colour) override {
        benchmark::DoNotOptimize(x + y + r + static_cast<float>(colour));
    }
};

void BM_FieldOnly(benchmark::State& state) {
    Null_Surface surface;
    Steady_Field s(surface);
    for (auto _ : state)
        s.step();
    count_frames(state, s.settings.Tube_Count);
}
BENCHMARK(BM_FieldOnly)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", least);

} // namespace

BENCHMARK_MAIN();
