#pragma once

#include "Views/Geometry.h"

#include <optional>
#include <vector>

namespace echomesh {

// A screen as the shell sees it, in logical pixels.
struct ScreenArea {
    Rect frame;
    // Without the bars and docks along its edges; the frame itself where nobody tells.
    Rect visibleFrame;
    // How many of the tray host's pixels make one logical pixel: X11 hosts speak device pixels,
    // Wayland hosts logical ones.
    double hostScale = 1;
};

// Where the panel hangs when the tray tells no icon frame: a point, and the usable area of the
// screen it lies on.
struct TrayAnchor {
    Point point;
    std::optional<Rect> visibleFrame;

    friend bool operator==(const TrayAnchor&, const TrayAnchor&) = default;

    // From the point a tray host sent with its click, in its own pixels: taken as it stands
    // when it lies on a bar, else as local to a bar when it lands on one that way (some hosts
    // send points local to their own window), else as it stands when it lies on a screen;
    // (0, 0) means the host did not say. Otherwise the pointer, where it is known and on a screen.
    // Otherwise the corner of the first screen nearest its bar: the top right when nobody
    // tells where the bar is. `screens` lists the primary screen first.
    static TrayAnchor resolve(std::optional<Point> clickPoint, std::optional<Point> pointer,
                              const std::vector<ScreenArea>& screens);
};

} // namespace echomesh
