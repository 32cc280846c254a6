#pragma once

#include "Views/Geometry.h"

#include <optional>
#include <vector>

namespace echomesh {

// Lays items out in rows, left to right, starting a new row when the next item would pass the
// right edge; rows are left-aligned, items top-aligned, and `spacing` apart both ways. An item
// first in its row never wraps, so one wider than the limit overflows a row of its own.
class FlowLayout {
  public:
    explicit FlowLayout(double spacing) : spacing_(spacing) {}

    // The proposed width (unbounded without one) and the height the rows take.
    Size sizeThatFits(std::optional<double> proposedWidth, const std::vector<Size>& items) const;
    // Each item's top-left corner inside `bounds`; items keep their own sizes.
    std::vector<Point> placeSubviews(const Rect& bounds, const std::vector<Size>& items) const;

  private:
    struct Placement {
        std::vector<Point> origins;
        double height = 0;
    };
    // The one walk both passes make, so that they decide every wrap alike.
    Placement walk(Point origin, double maxX, const std::vector<Size>& items) const;

    double spacing_;
};

} // namespace echomesh
