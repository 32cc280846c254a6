/*
 * Catches clicks outside the panel with a nearly clear window laid over the desktop and under the
 * panel; a press on it runs the registered handlers. Adding a monitor shows the window, and
 * removing the last one hides it.
 */
#include "Platform/X11/BackdropEventMonitors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace echomesh {

BackdropWindow::BackdropWindow() {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Echomesh backdrop"));
}

void BackdropWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source replaces the pixels instead of blending with them, so they end up with an alpha of
    // exactly 1 out of 255.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Fully clear pixels may let clicks through to what lies below.
    painter.fillRect(rect(), QColor(0, 0, 0, 1));
}

void BackdropWindow::mousePressEvent(QMouseEvent*) {
    emit pressed();
}

BackdropEventMonitors::BackdropEventMonitors(FloatingPanel& panel) : panel_(panel) {
    QObject::connect(&backdrop_, &BackdropWindow::pressed, &backdrop_,
                     [this] { handlers_.callAll(); });
}

std::optional<EventMonitors::Token> BackdropEventMonitors::addGlobalMonitor(Handler handler) {
    if (const auto* screen = QGuiApplication::primaryScreen()) {
        // The virtual geometry spans the whole desktop, not just the primary screen.
        backdrop_.setGeometry(screen->virtualGeometry());
    }
    backdrop_.show();
    // The panel stays above it, to take its own clicks.
    panel_.view().raise();
    return handlers_.add(std::move(handler));
}

void BackdropEventMonitors::removeMonitor(Token token) {
    handlers_.remove(token);
    // Other monitors may still rely on the backdrop, so it goes only with the last.
    if (handlers_.empty()) {
        backdrop_.hide();
    }
}

} // namespace echomesh
