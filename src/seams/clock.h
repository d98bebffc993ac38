#pragma once
#include <cstdint>

// A monotonic clock for frame pacing. Win32: QueryPerformanceCounter; tests:
// a fake clock moved by hand (tests/fakes/fake_clock.h).
namespace spirelle {

class Clock {
  public:
    virtual ~Clock() = default;
    // Nanoseconds since an arbitrary fixed point; never goes backwards.
    virtual std::int64_t now_ns() = 0;
};

} // namespace spirelle
