#pragma once

#include "Views/Geometry.h"

#include <optional>

namespace echomesh {

// Where the panel hangs from the tray icon.
struct PanelPlacement {
    // Between the icon and the panel's near edge.
    static constexpr double gap = 4;
    // The least distance from the screen's edges.
    static constexpr double screenMargin = 6;

    // The tallest the panel may be on a screen whose work area is `visibleFrame`: what is
    // taller scrolls inside it.
    static double maximumHeight(Rect visibleFrame) {
        return visibleFrame.size.height - gap - screenMargin;
    }

    // The panel's frame for content of `size` hung from `anchor` (the icon's frame, or the
    // pointer as an empty rectangle when the tray tells no geometry). The right edges line up,
    // kept within `visibleFrame` less the margins, the left limit winning when the panel is too
    // wide. Under a tray at the top of the screen the top edge lies `gap` below the anchor; over
    // a tray in the bottom half the bottom edge lies `gap` above it; a click point lying on a bar
    // (outside `visibleFrame`) hangs it `gap` off the bar's edge instead. The height is held to
    // `maximumHeight`, and a panel that would pass the far edge of the screen moves back onto it.
    static Rect frame(Rect anchor, Size size, std::optional<Rect> visibleFrame);
};

} // namespace echomesh
