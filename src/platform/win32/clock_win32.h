#pragma once
#include <cstdint>

#include "seams/clock.h"

namespace spirelle::win32 {

// The performance counter, in nanoseconds.
class Clock_Win32 final : public Clock {
  public:
    Clock_Win32();
    std::int64_t now_ns() override;

  private:
    std::int64_t frequency_;
};

} // namespace spirelle::win32
