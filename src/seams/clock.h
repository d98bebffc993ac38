#pragma once
#include <chrono>
#include <cstdint>

// The monotonic clock that paces the frames (saver/frame_pacer.h) and times
// the frame log. The Windows programs read the performance counter
// (platform/win32/clock_win32.h); everything else, the Linux program and the
// tool, the standard library's steady clock; the tests a fake clock moved by
// hand (tests/fakes/fake_clock.h).
namespace spirelle {

class Clock {
  public:
    virtual ~Clock() = default;
    // Nanoseconds since an arbitrary fixed point; never goes backwards.
    virtual std::int64_t now_ns() = 0;
};

// The steady clock of the C++ library (CLOCK_MONOTONIC on Linux).
class Steady_Clock final : public Clock {
  public:
    std::int64_t now_ns() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace spirelle
