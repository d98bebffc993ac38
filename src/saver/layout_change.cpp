/*
 * Pairs the fields of the old monitor list with those of the new one, so that running fields can
 * carry on. Both geometries are computed under the same layout, each new field claims at most one
 * old field, and the unclaimed old ones are reported as dropped.
 */
#include "saver/layout_change.h"

#include <algorithm>

namespace spirelle {

namespace {

bool same_monitor(const Monitor& a, const Monitor& b) {
    // With both names known the rectangles are ignored, so a monitor that merely moved still
    // matches.
    if (!a.name.empty() && !b.name.empty()) return a.name == b.name;
    return a.rect.left == b.rect.left && a.rect.top == b.rect.top && a.rect.right == b.rect.right &&
           a.rect.bottom == b.rect.bottom;
}

bool same_size(const Window_Field& a, const Window_Field& b) {
    return a.width == b.width && a.height == b.height;
}

} // namespace

Layout_Change change_layout(std::span<const Monitor> before, std::span<const Monitor> after,
                            Monitor_Layout layout) {
    const Saver_Geometry old = saver_geometry(before, layout);
    Layout_Change change;
    change.geometry = saver_geometry(after, layout);
    const std::vector<Window_Field>& now = change.geometry.fields;
    change.kept_from.assign(now.size(), std::nullopt);
    std::vector<bool> taken(old.fields.size(), false);

    if (layout == Monitor_Layout::Across) {
        if (!old.fields.empty() && !now.empty() && same_size(old.fields[0], now[0])) {
            change.kept_from[0] = 0;
            taken[0] = true;
        }
    } else {
        const std::vector<std::size_t> old_on = field_monitors(before, layout);
        const std::vector<std::size_t> now_on = field_monitors(after, layout);
        for (std::size_t i = 0; i < now.size(); ++i)
            for (std::size_t j = 0; j < old.fields.size(); ++j) {
                // Without the taken test, two unnamed monitors sharing a rectangle would both
                // continue the same old field. A matching monitor whose field size changed is
                // passed over, so its field starts afresh.
                if (taken[j] || !same_monitor(before[old_on[j]], after[now_on[i]]) ||
                    !same_size(old.fields[j], now[i]))
                    continue;
                change.kept_from[i] = j;
                taken[j] = true;
                break;
            }
    }
    for (std::size_t j = 0; j < taken.size(); ++j)
        if (!taken[j]) change.dropped.push_back(j);
    return change;
}

} // namespace spirelle
