#include <benchmark/benchmark.h>

#include "saver/raster.h"
#include "saver/ring_field.h"
#include "settings/settings.h"
#include "base/random.h"

// Frames per second of the ring field drawn by the software rasteriser, and
// of the field's own arithmetic without drawing, at 1920 x 1080 with the
// settings the saver uses when no file exists.
namespace {

using namespace spirelle;

Settings default_settings() { return Load_Settings({"/nonexistent/Spirelle.ini", {}}); }

// Hands the circles nowhere: the cost of passes 1 and 2 alone.
class Null_Surface : public Surface {
  public:
    void circle(float x, float y, float r, Colour colour) override {
        benchmark::DoNotOptimize(x + y + r + static_cast<float>(colour));
    }
};

void BM_RasterFrame_1920x1080(benchmark::State& state) {
    const Settings settings = default_settings();
    Raster picture(1920, 1080);
    picture.fill(static_cast<Colour>(settings.Ring_Color[2]) & 0xFFFFFFu);
    Ring_Field field = set_up_ring_field(settings, 1920, 1080);
    Random random;
    // Run into the steady state, rings spread from the centre to the edge.
    for (int f = 0; f < 3000; ++f) {
        draw_frame(field, random, picture);
        twirl_step(field, settings.Twirl_Auto);
    }
    for (auto _ : state) {
        draw_frame(field, random, picture);
        twirl_step(field, settings.Twirl_Auto);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["circles"] = settings.Tube_Count;
}
BENCHMARK(BM_RasterFrame_1920x1080)->Unit(benchmark::kMicrosecond);

void BM_FieldOnly_1920x1080(benchmark::State& state) {
    const Settings settings = default_settings();
    Ring_Field field = set_up_ring_field(settings, 1920, 1080);
    Random random;
    Null_Surface surface;
    for (auto _ : state) {
        draw_frame(field, random, surface);
        twirl_step(field, settings.Twirl_Auto);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FieldOnly_1920x1080)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
