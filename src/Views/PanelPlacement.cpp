#include "Views/PanelPlacement.h"

#include <algorithm>

namespace echomesh {

Rect PanelPlacement::frame(Rect anchor, Size size, std::optional<Rect> visibleFrame) {
    double x = anchor.maxX() - size.width;
    double y = anchor.maxY() + gap;
    if (visibleFrame) {
        size.height = std::min(size.height, maximumHeight(*visibleFrame));
        x = std::min(x, visibleFrame->maxX() - size.width - screenMargin);
        x = std::max(x, visibleFrame->minX() + screenMargin);
        // An anchor on the bar itself (a click point) hangs the panel off the bar's edge.
        if (anchor.midY() > visibleFrame->midY()) {
            y = std::min(anchor.minY(), visibleFrame->maxY()) - gap - size.height;
            y = std::max(y, visibleFrame->minY() + screenMargin);
        } else {
            y = std::max(y, visibleFrame->minY() + gap);
            y = std::min(y, visibleFrame->maxY() - screenMargin - size.height);
        }
    }
    return {{x, y}, size};
}

} // namespace echomesh
