/*
 * Answers where the pointer is and which part of a screen is free for windows, converting between
 * Qt's whole pixels and the shell's doubles.
 */
#include "Platform/QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace echomesh {

Point QtScreens::mouseLocation() const {
    const auto position = QCursor::pos();
    return {static_cast<double>(position.x()), static_cast<double>(position.y())};
}

std::optional<Rect> QtScreens::visibleFrameAt(Point point) const {
    // Rounds down rather than toward zero, since screens left of or above the primary have
    // negative coordinates: -0.5 becomes -1, where a bare cast gives 0.
    const QPoint position(static_cast<int>(std::floor(point.x)),
                          static_cast<int>(std::floor(point.y)));
    auto* screen = QGuiApplication::screenAt(position);
    if (screen == nullptr) {
        // An icon at the screen's very edge may lie a pixel outside it.
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return std::nullopt;
    }
    const auto area = screen->availableGeometry();
    return Rect{{static_cast<double>(area.x()), static_cast<double>(area.y())},
                {static_cast<double>(area.width()), static_cast<double>(area.height())}};
}

} // namespace echomesh
