#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "saver/geometry.h"

// What becomes of the saver's fields when the monitors change while it runs
// (a laptop docked, a monitor switched on or off, a resolution changed, the
// outputs listed anew on waking): the new window and fields, which of the old
// fields go on (on the same monitor at the same size, perhaps at another place
// in the window), which start afresh and which go. Front ends give the lists
// of monitors before and after, as they enumerate them.
namespace spirelle {

struct Layout_Change {
    Saver_Geometry geometry; // the window and its fields now
    // For each field of geometry, in its order: the old field it continues
    // (its rings and picture go on, at the new place), or none: it starts
    // afresh.
    std::vector<std::optional<std::size_t>> kept_from;
    std::vector<std::size_t> dropped; // the old fields that go, in their order
};

// A field goes on when it lies on the same monitor as before and has the same
// size: the same monitor is one of the same name (when both have one), else
// one of the same rectangle. Across, the one field goes on while its size
// stays. Primary: its field goes on while the primary is the same monitor.
Layout_Change change_layout(std::span<const Monitor> before, std::span<const Monitor> after,
                            Monitor_Layout layout);

} // namespace spirelle
