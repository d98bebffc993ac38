#pragma once
#include <cstdint>

namespace spirelle {

// The uniform generator: a 24-bit linear congruential sequence. By default it
// starts from one fixed state, so every process draws the same sequence: the
// saver's frames repeat run after run, and so does the colour walk of the
// dialog's link label (the Linux program may start it elsewhere under a
// daemon, Run_Options::random). A saver run holds one that all its fields draw
// from, in turn (saver/saver_run.h), set back to its start when a field starts
// afresh; the dialog's link label walks on the App's.
class Random {
  public:
    static constexpr std::uint32_t Fixed_Start = 327680u;

    Random() = default;
    // Any 24-bit state lies on the one full cycle of the sequence.
    explicit Random(std::uint32_t state) : state_(state & 0xFFFFFFu) {}

    // Next value in [0, 1), single precision.
    float next() {
        state_ = (state_ * 1140671485u + 12820163u) & 0xFFFFFFu;
        return static_cast<float>(state_) / 16777216.0f;
    }

  private:
    std::uint32_t state_ = Fixed_Start;
};

// 64 bits stirred so that near inputs give far-apart outputs (splitmix64's finaliser).
constexpr std::uint64_t mixed_bits(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// The generator's first state for a seed given on a command line (the Linux
// program's --seed, spirelle-tool render's): 0 is the Windows saver's fixed
// start, every other number a sequence of its own.
constexpr std::uint32_t seed_state(std::uint32_t seed) {
    return seed == 0 ? Random::Fixed_Start
                     : static_cast<std::uint32_t>(mixed_bits(seed) & 0xFFFFFFu);
}

} // namespace spirelle
