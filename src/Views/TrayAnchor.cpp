/*
 * Turns a click, the pointer or the bare list of screens into the point where the panel hangs.
 * resolve() takes the first source that gives an anchor: fromClick() tries three readings of the
 * click, then the pointer is looked up, then nearestCorner() goes by the bars alone. The bars
 * themselves are derived by barsOf() from the gap between a screen's frame and its visible frame.
 */
#include "Views/TrayAnchor.h"

namespace echomesh {

namespace {

// The bands of a screen outside its visible frame, where bars and their trays sit.
std::vector<Rect> barsOf(const ScreenArea& screen) {
    const auto& whole = screen.frame;
    const auto& visible = screen.visibleFrame;
    std::vector<Rect> bars;
    const auto add = [&](Rect bar) {
        // An edge without a bar gives a band of zero thickness, which is dropped; equal frames
        // therefore give an empty list.
        if (bar.size.width > 0 && bar.size.height > 0) {
            bars.push_back(bar);
        }
    };
    add({whole.origin, {whole.size.width, visible.minY() - whole.minY()}});
    add({{whole.minX(), visible.maxY()}, {whole.size.width, whole.maxY() - visible.maxY()}});
    add({whole.origin, {visible.minX() - whole.minX(), whole.size.height}});
    add({{visible.maxX(), whole.minY()}, {whole.maxX() - visible.maxX(), whole.size.height}});
    return bars;
}

// The point in logical pixels, if it lies on the screen in the host's pixels.
std::optional<Point> onScreen(Point hostPoint, const ScreenArea& screen) {
    const Point origin = screen.frame.origin;
    // Only the offset from the origin is scaled: with the origin at x = 1920 and hostScale 2, host
    // x 2120 becomes 1920 + 200 / 2 = 2020.
    const Point logical{origin.x + (hostPoint.x - origin.x) / screen.hostScale,
                        origin.y + (hostPoint.y - origin.y) / screen.hostScale};
    if (!screen.frame.contains(logical)) {
        return std::nullopt;
    }
    return logical;
}

TrayAnchor on(Point point, const ScreenArea& screen) {
    return {point, screen.visibleFrame};
}

std::optional<TrayAnchor> fromClick(Point click, const std::vector<ScreenArea>& screens) {
    for (const auto& screen : screens) {
        const auto point = onScreen(click, screen);
        if (!point) {
            continue;
        }
        for (const auto& bar : barsOf(screen)) {
            if (bar.contains(*point)) {
                return on(*point, screen);
            }
        }
    }
    // Tried only once the plain reading has missed the bars of all screens. A click at (100, 10),
    // scale 1, with a bottom bar starting at (0, 1040), becomes (100, 1050).
    for (const auto& screen : screens) {
        for (const auto& bar : barsOf(screen)) {
            const Point local{bar.minX() + click.x / screen.hostScale,
                              bar.minY() + click.y / screen.hostScale};
            if (bar.contains(local)) {
                return on(local, screen);
            }
        }
    }
    for (const auto& screen : screens) {
        if (const auto point = onScreen(click, screen)) {
            return on(*point, screen);
        }
    }
    return std::nullopt;
}

TrayAnchor nearestCorner(const ScreenArea& screen) {
    const auto& visible = screen.visibleFrame;
    const auto bars = barsOf(screen);
    const auto barAt = [&](auto test) {
        for (const auto& bar : bars) {
            if (test(bar)) {
                return true;
            }
        }
        return false;
    };
    const auto& whole = screen.frame;
    const bool top = barAt([&](const Rect& bar) { return bar.maxY() <= visible.minY(); });
    const bool bottom = barAt([&](const Rect& bar) { return bar.minY() >= visible.maxY(); });
    // Side bands span the full height, so they pass neither vertical test; a left bar counts only
    // where there is no top or bottom one.
    const bool leftOnly = !top && !bottom && barAt([&](const Rect& bar) {
        return bar.minX() == whole.minX() && bar.maxX() <= visible.minX();
    });
    const double x = leftOnly ? visible.minX() : visible.maxX();
    // With just a bottom bar 40 high on a 1920x1080 screen the corner is (1920, 1040); a top bar
    // wins over a bottom one.
    const double y = bottom && !top ? visible.maxY() : visible.minY();
    return on({x, y}, screen);
}

} // namespace

TrayAnchor TrayAnchor::resolve(std::optional<Point> clickPoint, std::optional<Point> pointer,
                               const std::vector<ScreenArea>& screens) {
    if (clickPoint && *clickPoint != Point{}) {
        if (const auto anchor = fromClick(*clickPoint, screens)) {
            return *anchor;
        }
    }
    if (pointer) {
        for (const auto& screen : screens) {
            if (screen.frame.contains(*pointer)) {
                return on(*pointer, screen);
            }
        }
    }
    // Without screens no click can be placed, so the pointer or (0, 0) is left, with no usable
    // area.
    if (screens.empty()) {
        return {pointer.value_or(Point{}), std::nullopt};
    }
    // The primary screen, or the first that has a bar.
    for (const auto& screen : screens) {
        if (!barsOf(screen).empty()) {
            return nearestCorner(screen);
        }
    }
    return nearestCorner(screens.front());
}

} // namespace echomesh
