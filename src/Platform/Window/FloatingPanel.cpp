#include "Platform/Window/FloatingPanel.h"

#include "Panel/AppStateBridge.h"
#include "Panel/DesktopAppearance.h"
#include "Panel/QtConversions.h"
#include "Qml/PanelView.h"
#include "Runtime/ProgramLog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QQuickItem>
#include <cmath>
#include <malloc.h>

namespace echomesh {

namespace {

// sway maps the window a moment after Qt shows it; until then no window matches.
constexpr auto swayRetryInterval = std::chrono::milliseconds(25);
constexpr int swayAttempts = 80;
constexpr int frameAsks = 2;

// Polishes the shown items from the leaves up: a layout works out its size from its items'.
void polishShown(QQuickItem* item) {
    for (auto* child : item->childItems()) {
        if (child->isVisible()) {
            polishShown(child);
        }
    }
    item->ensurePolished();
}

// The window's geometry for a frame: whole pixels that hold all of it.
QRect pixelRect(Rect frame) {
    return {static_cast<int>(std::lround(frame.minX())),
            static_cast<int>(std::lround(frame.minY())),
            static_cast<int>(std::ceil(frame.size.width)),
            static_cast<int>(std::ceil(frame.size.height))};
}

} // namespace

FloatingPanel::FloatingPanel(AppStateBridge& bridge, PanelMode mode,
                             std::function<bool()> compositorRunning, SwayIpc* sway)
    : bridge_(bridge), mode_(mode), compositorRunning_(std::move(compositorRunning)), sway_(sway) {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (!takesFocus()) {
        flags |= Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
    }
    view_.setFlags(flags);
    view_.setTitle(QStringLiteral("Echomesh"));
    view_.setColor(Qt::transparent);
    setFrame(frame_);
    connect(&view_, &QWindow::activeChanged, this, [this] {
        if (!view_.isActive() && isVisible()) {
            emit deactivated();
        }
    });
    view_.installEventFilter(this);
    if (sway_) {
        swayCriteria_ =
            QStringLiteral("[pid=%1 title=\"^Echomesh$\"]").arg(QCoreApplication::applicationPid());
        sendSwayRule();
        // A reload of sway's configuration drops the rule; each showing maps the window anew.
        sway_->onReload([this] { sendSwayRule(); });
        swayRetry_.setInterval(swayRetryInterval);
        connect(&swayRetry_, &QTimer::timeout, this, &FloatingPanel::presentOnSway);
    }
}

void FloatingPanel::sendSwayRule() {
    // Floating from the moment it maps, and straight into the scratchpad until placed.
    QString error;
    // Quoted: sway would otherwise run all but the first command at once.
    if (!sway_->run(QStringLiteral("for_window %1 \"floating enable, border none, sticky enable, "
                                   "move scratchpad\"")
                        .arg(swayCriteria_),
                    &error)) {
        swayFailed(error);
    }
}

void FloatingPanel::loadContent() {
    if (std::exchange(loaded_, true)) {
        return;
    }
    loadPanel(view_, bridge_);
    // Loading leaves freed pages in the heap for good (the compiler's and the type loader's
    // scratch memory); the program then idles for hours: give them back.
    malloc_trim(0);
    if (auto* root = view_.rootObject()) {
        connect(root, SIGNAL(quitRequested()), this, SIGNAL(quitRequested()));
        if (maximumHeight_) {
            root->setProperty("maximumHeight", *maximumHeight_);
        }
    }
}

void FloatingPanel::load() {
    loadContent();
    layOutHidden();
}

void FloatingPanel::layOutHidden() {
    auto* root = view_.rootObject();
    if (root == nullptr || view_.isVisible()) {
        return;
    }
    // Qt Quick lays out only what it draws: a hidden panel's layouts keep the sizes of what
    // changed since it was last shown, and the window would map at a size its first frame
    // outgrows. Each pass hands sizes up one more level of layouts.
    constexpr int passes = 4;
    for (int pass = 0; pass < passes; ++pass) {
        const auto height = root->height();
        polishShown(root);
        if (root->height() == height) {
            break;
        }
    }
}

bool FloatingPanel::takesFocus() const {
    return mode_ == PanelMode::focusWindow || mode_ == PanelMode::swayWindow ||
           mode_ == PanelMode::layerShell;
}

bool FloatingPanel::isVisible() const {
    return view_.isVisible();
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &view_ && event->type() == QEvent::Resize && view_.isVisible() &&
        view_.size() != pixelRect(frame_).size() && frameAskedAgain_ < frameAsks) {
        // A Wayland compositor's first configure can undo a size asked for between showing and
        // mapping: asked again, after this event is done with, a few times at most, for a
        // compositor that insists on its own.
        ++frameAskedAgain_;
        QMetaObject::invokeMethod(this, &FloatingPanel::keepFrame, Qt::QueuedConnection);
    }
    if (watched == &view_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        emit escapePressed();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FloatingPanel::orderFrontRegardless() {
    load();
    if (compositorRunning_()) {
        view_.setColor(Qt::transparent);
    } else {
        // The corners show the panel's own backdrop, in the appearance it is drawn in.
        const auto window = fromQColor(QGuiApplication::palette().color(QPalette::Window));
        view_.setColor(toQColor(backdrop(DesktopAppearance::instance().appearance(), window)));
    }
    // Qt's Wayland shell hands the token to the compositor as it shows or activates the window.
    const auto token = std::exchange(activationToken_, QString());
    if (takesFocus() && !token.isEmpty()) {
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    }
    if (sway_) {
        showOnSway();
    } else {
        view_.show();
        view_.raise();
    }
    if (takesFocus()) {
        // Without a way to watch clicks elsewhere, losing the focus is what closes the panel.
        view_.requestActivate();
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }
}

void FloatingPanel::orderOut() {
    swayRetry_.stop();
    // Unmapped, also on sway: a window parked in the scratchpad would show, undrawn, at
    // sway's scratchpad key. Each showing maps it anew.
    view_.hide();
    frameAskedAgain_ = 0;
}

void FloatingPanel::showOnSway() {
    view_.show();
    swayAttempts_ = 0;
    presentOnSway();
}

void FloatingPanel::presentOnSway() {
    if (!view_.isVisible()) {
        swayRetry_.stop();
        return;
    }
    QString error;
    if (sway_->run(QStringLiteral("%1 scratchpad show, move absolute position %2 %3, focus")
                       .arg(swayCriteria_)
                       .arg(std::lround(frame_.minX()))
                       .arg(std::lround(frame_.minY())),
                   &error)) {
        swayRetry_.stop();
        return;
    }
    if (++swayAttempts_ < swayAttempts) {
        swayRetry_.start();
        return;
    }
    swayRetry_.stop();
    swayFailed(error);
}

void FloatingPanel::moveOnSway() {
    QString error;
    if (!sway_->run(QStringLiteral("%1 move absolute position %2 %3")
                        .arg(swayCriteria_)
                        .arg(std::lround(frame_.minX()))
                        .arg(std::lround(frame_.minY())),
                    &error)) {
        swayFailed(error);
    }
}

void FloatingPanel::swayFailed(const QString& error) {
    if (swayProblemSaid_) {
        return;
    }
    swayProblemSaid_ = true;
    logLine(QCoreApplication::translate("Panel",
                                        "sway did not place the panel (%1); it shows where sway "
                                        "puts it.")
                .arg(error)
                .toStdString());
}

void FloatingPanel::keepFrame() {
    if (view_.isVisible() && view_.size() != pixelRect(frame_).size()) {
        setFrame(frame_);
    }
}

Rect FloatingPanel::frame() const {
    return frame_;
}

void FloatingPanel::setFrame(Rect frame) {
    // Wayland windows do not learn where they are: the frame is kept as it was asked for.
    frame_ = frame;
    view_.setGeometry(pixelRect(frame));
    if (sway_ && view_.isVisible() && !swayRetry_.isActive()) {
        moveOnSway();
    }
}

void FloatingPanel::setMaximumHeight(double height) {
    maximumHeight_ = height;
    if (auto* root = view_.rootObject()) {
        root->setProperty("maximumHeight", height);
    }
}

} // namespace echomesh
