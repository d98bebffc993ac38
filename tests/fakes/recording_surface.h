#pragma once
#include <cstdint>
#include <vector>

#include "seams/surface.h"

namespace spirelle::fakes {

struct Recorded_Circle {
    float x, y, r;
    Colour colour;
    bool operator==(const Recorded_Circle&) const = default;
};

// Keeps every circle handed to it, in order.
class Recording_Surface : public Surface {
  public:
    std::vector<Recorded_Circle> circles;
    void circle(float x, float y, float r, Colour colour) override {
        circles.push_back({x, y, r, colour});
    }
};

} // namespace spirelle::fakes
