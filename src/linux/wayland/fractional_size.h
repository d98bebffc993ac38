#pragma once
#include <cstdint>

// A side in physical pixels of a surface on an output of a fractional scale,
// given as the compositor sends it: in 120ths (180 for 1.5). As the
// fractional-scale protocol asks: the logical side times the scale, rounded
// half away from zero.
namespace spirelle::wayland {

constexpr std::int64_t fractional_side(std::int32_t logical, std::uint32_t scale_120) {
    return (std::int64_t(logical) * scale_120 + 60) / 120;
}

} // namespace spirelle::wayland
