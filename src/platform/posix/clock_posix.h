#pragma once
#include "seams/clock.h"

// The monotonic clock of the Linux program (CLOCK_MONOTONIC).
namespace spirelle::posix {

class Clock_Monotonic final : public Clock {
  public:
    std::int64_t now_ns() override;
};

} // namespace spirelle::posix
