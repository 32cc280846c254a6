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
        // A click point somewhere on a bar hangs the panel off the bar's edge; an icon's frame
        // hangs it off the icon, wherever on its bar the icon ends.
        const bool point = anchor.size.width == 0 && anchor.size.height == 0;
        if (anchor.midY() > visibleFrame->midY()) {
            const double above =
                point ? std::min(anchor.minY(), visibleFrame->maxY()) : anchor.minY();
            y = above - gap - size.height;
            y = std::max(y, visibleFrame->minY() + screenMargin);
        } else {
            if (point) {
                y = std::max(y, visibleFrame->minY() + gap);
            }
            y = std::min(y, visibleFrame->maxY() - screenMargin - size.height);
        }
    }
    return {{x, y}, size};
}

} // namespace echomesh
