/*
 * Settles light or dark from the stored scheme and the lightness of the palette's window colour. A
 * new scheme and the application's palette event both end in update, which emits changed only when
 * the result differs.
 */
#include "Panel/DesktopAppearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace echomesh {

DesktopAppearance& DesktopAppearance::instance() {
    // The first call has to come after the application object is made, since the constructor
    // installs a filter on it.
    static auto* appearance = new DesktopAppearance;
    return *appearance;
}

DesktopAppearance::DesktopAppearance() {
    QGuiApplication::instance()->installEventFilter(this);
    update();
}

void DesktopAppearance::setColorScheme(std::optional<std::uint32_t> scheme) {
    colorScheme_ = scheme;
    update();
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QGuiApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

void DesktopAppearance::update() {
    const auto window = QGuiApplication::palette().color(QPalette::Window);
    const auto next = appearanceFor(colorScheme_, window.lightnessF());
    if (next != appearance_) {
        // Stored before the signal, so a slot that asks for the appearance gets the new one.
        appearance_ = next;
        emit changed();
    }
}

} // namespace echomesh
