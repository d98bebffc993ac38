#pragma once
#include <cmath>

namespace spirelle {

// Rounded to the nearest whole number, ties to even, in the default rounding
// mode (never changed here): what std::nearbyint gives, without its library
// call, which some C libraries (mingw-w64's) make slow by saving and restoring
// the floating-point state each time. The field rounds a few numbers for every
// circle it draws. Needs strict IEEE arithmetic (no fast-math, which the build
// forbids).
inline double round_ties_even(double v) {
    constexpr double Whole_From = 4503599627370496.0; // 2^52: every double beyond is whole
    if (!(std::fabs(v) < Whole_From)) return v;       // whole already, infinite or NaN
    // Adding 2^52 leaves no fraction bits: the addition itself rounds.
    const double r = v < 0.0 ? (v - Whole_From) + Whole_From : (v + Whole_From) - Whole_From;
    return std::copysign(r, v); // -0.4 gives -0, as nearbyint
}

} // namespace spirelle
