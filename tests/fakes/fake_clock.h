#pragma once
#include <cstdint>

#include "seams/clock.h"

namespace spirelle::fakes {

// A clock that moves only when the test moves it.
class Fake_Clock : public Clock {
  public:
    std::int64_t now = 0;
    std::int64_t now_ns() override { return now; }
    void advance_ms(double ms) { now += static_cast<std::int64_t>(ms * 1'000'000.0); }
};

} // namespace spirelle::fakes
