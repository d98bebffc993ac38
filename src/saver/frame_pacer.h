#pragma once
#include <cstdint>

#include "seams/clock.h"

// Frame pacing of the saver window. With a rate of N frames per second the
// frames start on a fixed grid, start_0 + k * (1 s / N), measured from the
// start of the first frame:
//  - a slow frame (one that ends after the next grid point, but less than a
//    whole period late) is followed at once by the next one, and the frames
//    after it are back on the grid, so one slow frame does not slow the rest;
//  - a frame that ends more than a period past its deadline re-anchors the
//    grid at that moment, so the saver never races through a backlog of
//    missed frames (a late frame does not accumulate delay).
// A rate of 0 or less runs frames unpaced: the pacer never asks for a wait.
// The period may also be given outright (the Linux program's --delay).
//
// The saver run (saver_run.h) calls frame_started(now) when it begins a frame
// and draws the next one once wait_ns(now) is 0; until then its front end
// waits, handling input as it comes.
namespace spirelle {

// A frame period of `ns` nanoseconds for every `frames` frames (1 s for 60
// frames, or 20 ms for one); ns of 0 or less runs unpaced.
struct Frame_Period {
    std::int64_t ns = 0;
    std::int64_t frames = 1;

    static Frame_Period per_second(int frames_per_second) {
        return frames_per_second > 0 ? Frame_Period{1'000'000'000, frames_per_second}
                                     : Frame_Period{};
    }
    static Frame_Period every_us(std::int64_t microseconds) {
        return {microseconds > 0 ? microseconds * 1000 : 0, 1};
    }
};

// Whole milliseconds for a wait that counts in milliseconds, rounded up so that
// the wait never ends before the deadline; 0 for none.
std::uint32_t whole_ms_up(std::int64_t ns);

class Frame_Pacer {
  public:
    Frame_Pacer(Clock& clock, int frames_per_second);
    Frame_Pacer(Clock& clock, Frame_Period period);

    void frame_started() { frame_started(clock_.now_ns()); }
    void frame_started(std::int64_t now_ns);
    // Nanoseconds until the next frame may start; 0 when it may start now.
    std::int64_t wait_ns() const { return wait_ns(clock_.now_ns()); }
    std::int64_t wait_ns(std::int64_t now_ns) const;
    std::uint32_t wait_ms() const { return whole_ms_up(wait_ns()); }

    bool paced() const { return period_.ns > 0; }
    std::int64_t next_deadline_ns() const; // the start of the next frame on the grid
    // Frames that started more than a period past their grid point (each
    // starts a new grid: at least one frame time was lost there).
    long long late_frames() const { return late_frames_; }

  private:
    std::int64_t grid_point(std::int64_t k) const;

    Clock& clock_;
    Frame_Period period_;
    bool started_ = false;
    std::int64_t anchor_ns_ = 0; // start of frame 0 of the current grid
    std::int64_t frame_ = 0;     // grid number of the frame now running
    long long late_frames_ = 0;
};

} // namespace spirelle
