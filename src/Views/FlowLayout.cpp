/*
 * Breaks items into rows in one greedy pass, walk, which both measuring and placing use. The
 * measured height holds for the placement only if bounds is as wide as the width proposed and the
 * items are the same.
 */
#include "Views/FlowLayout.h"

#include <algorithm>
#include <limits>

namespace echomesh {

FlowLayout::Placement FlowLayout::walk(Point origin, double maxX,
                                       const std::vector<Size>& items) const {
    Placement placement;
    double x = origin.x;
    double y = origin.y;
    double rowHeight = 0;
    for (const auto& item : items) {
        // The spacing after the last item does not count against the edge: at width 100 and
        // spacing 10, two items of 45 end exactly at 100 and share a row.
        if (x > origin.x && x + item.width > maxX) {
            x = origin.x;
            y += rowHeight + spacing_;
            rowHeight = 0;
        }
        placement.origins.push_back({x, y});
        rowHeight = std::max(rowHeight, item.height);
        x += item.width + spacing_;
    }
    // The last row's height is not yet in y; without items the sum is 0.
    placement.height = y - origin.y + rowHeight;
    return placement;
}

Size FlowLayout::sizeThatFits(std::optional<double> proposedWidth,
                              const std::vector<Size>& items) const {
    const double limit = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    return {limit, walk({0, 0}, limit, items).height};
}

std::vector<Point> FlowLayout::placeSubviews(const Rect& bounds,
                                             const std::vector<Size>& items) const {
    return walk(bounds.origin, bounds.maxX(), items).origins;
}

} // namespace echomesh
