/*
 * Answers where the pointer is, which areas the screens have and which visible frame holds a
 * point, turning Qt's types into the shell's own. Sway, where set, is asked first, but for the
 * areas only.
 */
#include "Platform/Window/QtScreens.h"

#include "Panel/QtConversions.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace echomesh {

Point QtScreens::mouseLocation() const {
    const auto position = QCursor::pos();
    return {static_cast<double>(position.x()), static_cast<double>(position.y())};
}

bool QtScreens::knowsPointer() const {
    // A value given to `setPointerKnown` wins over the guess from the platform's name.
    return pointerKnown_.value_or(QGuiApplication::platformName() != QStringLiteral("wayland"));
}

std::vector<ScreenArea> QtScreens::screenAreas() const {
    if (sway_) {
        // An empty answer from sway falls through to Qt's screens.
        if (auto areas = sway_->screenAreas(); !areas.empty()) {
            return areas;
        }
    }
    // X11 tray hosts speak device pixels; Wayland ones the compositor's logical pixels.
    const bool devicePixels = QGuiApplication::platformName() == QStringLiteral("xcb");
    auto screens = QGuiApplication::screens();
    // Puts the primary screen first and keeps the others in Qt's order: B, P, C becomes P, B, C.
    std::stable_partition(screens.begin(), screens.end(), [](const QScreen* screen) {
        return screen == QGuiApplication::primaryScreen();
    });
    std::vector<ScreenArea> areas;
    for (const auto* screen : screens) {
        areas.push_back({toRect(screen->geometry()), toRect(screen->availableGeometry()),
                         devicePixels ? screen->devicePixelRatio() : 1.0});
    }
    return areas;
}

std::optional<Rect> QtScreens::visibleFrameAt(Point point) const {
    // Floor and not a bare cast, which rounds towards zero: -0.5 belongs to pixel -1, not to pixel
    // 0.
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
    return toRect(screen->availableGeometry());
}

} // namespace echomesh
