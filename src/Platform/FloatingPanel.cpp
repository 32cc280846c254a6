#include "Platform/FloatingPanel.h"

#include "Panel/AppStateBridge.h"
#include "Panel/DesktopAppearance.h"
#include "Panel/QtConversions.h"
#include "Qml/PanelView.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <cmath>

namespace echomesh {

FloatingPanel::FloatingPanel(AppStateBridge& bridge, bool onX11,
                             std::function<bool()> compositorRunning)
    : onX11_(onX11), compositorRunning_(std::move(compositorRunning)) {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (onX11_) {
        flags |= Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
    }
    view_.setFlags(flags);
    view_.setTitle(QStringLiteral("Echomesh"));
    view_.setColor(Qt::transparent);
    loadPanel(view_, bridge);
    view_.setGeometry(0, 0, 320, 520);
    if (auto* root = view_.rootObject()) {
        connect(root, SIGNAL(quitRequested()), this, SIGNAL(quitRequested()));
    }
    connect(&view_, &QWindow::activeChanged, this, [this] {
        if (!view_.isActive() && view_.isVisible()) {
            emit deactivated();
        }
    });
}

void FloatingPanel::orderFrontRegardless() {
    if (compositorRunning_()) {
        view_.setColor(Qt::transparent);
    } else {
        // The corners show the panel's own backdrop, in the appearance it is drawn in.
        const auto window = fromQColor(QGuiApplication::palette().color(QPalette::Window));
        view_.setColor(toQColor(backdrop(DesktopAppearance::instance().appearance(), window)));
    }
    // Qt's Wayland shell hands the token to the compositor as it shows or activates the window.
    const auto token = std::exchange(activationToken_, QString());
    if (!onX11_ && !token.isEmpty()) {
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    }
    view_.show();
    view_.raise();
    if (!onX11_) {
        // Without a way to watch clicks elsewhere, losing the focus is what closes the panel.
        view_.requestActivate();
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }
}

Rect FloatingPanel::frame() const {
    return toRect(view_.geometry());
}

void FloatingPanel::setFrame(Rect frame) {
    view_.setGeometry(static_cast<int>(std::lround(frame.minX())),
                      static_cast<int>(std::lround(frame.minY())),
                      static_cast<int>(std::ceil(frame.size.width)),
                      static_cast<int>(std::ceil(frame.size.height)));
}

void FloatingPanel::setMaximumHeight(double height) {
    if (auto* root = view_.rootObject()) {
        root->setProperty("maximumHeight", height);
    }
}

} // namespace echomesh
