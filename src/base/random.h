#pragma once
#include <cstdint>

namespace spirelle {

// The program's one uniform generator. It is never seeded, so every process
// draws the same sequence: the saver's frames repeat run after run, and so
// does the colour walk of the dialog's link label. One instance per process,
// handed by reference to every part that draws.
class Random {
  public:
    // Next value in [0, 1), single precision.
    float next() {
        state_ = (state_ * 1140671485u + 12820163u) & 0xFFFFFFu;
        return static_cast<float>(state_) / 16777216.0f;
    }

  private:
    std::uint32_t state_ = 327680u;
};

} // namespace spirelle
