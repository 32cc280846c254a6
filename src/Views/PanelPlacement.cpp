#include "Views/PanelPlacement.h"

#include <algorithm>

namespace echomesh {

Rect PanelPlacement::frame(Rect anchor, Size size, std::optional<Rect> visibleFrame) {
    double x = anchor.maxX() - size.width;
    double y = anchor.maxY() + gap;
    if (visibleFrame) {
        x = std::min(x, visibleFrame->maxX() - size.width - screenMargin);
        x = std::max(x, visibleFrame->minX() + screenMargin);
        if (anchor.midY() > visibleFrame->midY()) {
            y = anchor.minY() - gap - size.height;
        }
    }
    return {{x, y}, size};
}

} // namespace echomesh
