#pragma once
#include <cstddef>

#include "seams/frame_target.h"

namespace spirelle::fakes {

// Draws nowhere: counts the circles and the presentations, and can be made
// busy as a display server reading the last frame would be.
class Null_Target : public Frame_Target, private Surface {
  public:
    std::size_t circles = 0;
    std::size_t presents = 0;
    std::size_t circles_at_present = 0; // circles drawn when it was last presented
    bool is_busy = false;

    Surface& surface() override { return *this; }
    void present() override {
        ++presents;
        circles_at_present = circles;
    }
    bool busy() const override { return is_busy; }

  private:
    void circle(float, float, float, Colour) override { ++circles; }
};

} // namespace spirelle::fakes
