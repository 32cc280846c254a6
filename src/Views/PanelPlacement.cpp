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
        if (anchor.midY() > visibleFrame->midY()) {
            y = std::max(anchor.minY() - gap - size.height, visibleFrame->minY() + screenMargin);
        } else {
            y = std::min(y, visibleFrame->maxY() - screenMargin - size.height);
        }
    }
    return {{x, y}, size};
}

} // namespace echomesh
