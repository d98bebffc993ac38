#include "saver/frame_pacer.h"

namespace spirelle {

namespace {
constexpr std::int64_t Ns_Per_Ms = 1'000'000;
} // namespace

Frame_Pacer::Frame_Pacer(Clock& clock, int frames_per_second)
    : Frame_Pacer(clock, Frame_Period::per_second(frames_per_second)) {}

Frame_Pacer::Frame_Pacer(Clock& clock, Frame_Period period)
    : clock_(clock), period_(period.ns > 0 && period.frames > 0 ? period : Frame_Period{}) {}

// Grid points are worked out from the anchor, not summed period by period, so
// a rate such as 60 whose period is no whole number of nanoseconds does not
// drift.
std::int64_t Frame_Pacer::grid_point(std::int64_t k) const {
    return anchor_ns_ + k * period_.ns / period_.frames;
}

void Frame_Pacer::frame_started(std::int64_t now) {
    if (!paced()) return;
    if (!started_) {
        started_ = true;
        anchor_ns_ = now;
        frame_ = 0;
        return;
    }
    ++frame_;
    // More than a whole period past this frame's grid point: start a new grid
    // here instead of hurrying through the frames that were missed.
    if (now - grid_point(frame_) > period_.ns / period_.frames) {
        anchor_ns_ = now;
        frame_ = 0;
        ++late_frames_;
    }
}

std::int64_t Frame_Pacer::next_deadline_ns() const {
    if (!paced() || !started_) return clock_.now_ns();
    return grid_point(frame_ + 1);
}

std::int64_t Frame_Pacer::wait_ns(std::int64_t now) const {
    if (!paced() || !started_) return 0;
    const std::int64_t left = grid_point(frame_ + 1) - now;
    return left > 0 ? left : 0;
}

std::uint32_t whole_ms_up(std::int64_t ns) {
    if (ns <= 0) return 0;
    return static_cast<std::uint32_t>((ns + Ns_Per_Ms - 1) / Ns_Per_Ms);
}

} // namespace spirelle
