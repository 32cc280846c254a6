/*
 * Ties the tray icon, the panel, the outside-click monitor and the hot key to the application
 * state. applicationDidFinishLaunching() must run before the hot key can act, as it stores the
 * state and sets the callback. Showing the panel resolves an anchor, places the panel and arms the
 * monitor after a delay; closing it removes the monitor again. Callbacks that may fire late hold a
 * weak pointer, so they do nothing once the delegate is gone.
 */
#include "Shell/AppDelegate.h"

#include "Views/PanelPlacement.h"

#include <any>

namespace echomesh {

AppDelegate::AppDelegate(MainLoop& mainLoop, NotificationCenter& center, Platform platform)
    : mainLoop_(mainLoop), center_(center), platform_(platform) {}

AppDelegate::~AppDelegate() {
    // The observers capture this directly, so they must be removed before the object dies.
    for (const auto token : observers_) {
        center_.removeObserver(token);
    }
    platform_.hotKey.action = nullptr;
}

void AppDelegate::applicationDidFinishLaunching(AppState& state) {
    // Set first, because updateIcon() reads it. The pointer does not own the state, which must
    // outlive its use here.
    appState_ = &state;
    updateIcon();
    observers_.push_back(
        center_.addObserver(echomeshStateChanged, [this](const Notification&) { updateIcon(); }));
    observers_.push_back(center_.addObserver(
        popoverSizeChanged, [this](const Notification& note) { handleSizeChange(note); }));
    platform_.hotKey.action = [weak = std::weak_ptr<AppDelegate*>(lifetime_)] {
        if (const auto self = weak.lock()) {
            (*self)->hotKeyAction();
        }
    };
    platform_.hotKey.registerHotKey();
}

void AppDelegate::applicationWillTerminate() {
    platform_.hotKey.unregisterHotKey();
    if (eventMonitor_) {
        platform_.monitors.removeMonitor(*eventMonitor_);
        eventMonitor_.reset();
    }
    // Null if launching never got as far as storing the state.
    if (appState_ != nullptr) {
        appState_->handleTermination();
    }
}

void AppDelegate::updateIcon() {
    const bool active = appState_ != nullptr && appState_->aggregate().has_value();
    platform_.statusItem.setTitle(StatusTitle::forSharing(active));
}

AppDelegate::HotKeyChoice AppDelegate::hotKeyChoice(const AppState& state) {
    // The order of the tests matters: a running operation blocks the key even when a mix is
    // active, and an active mix is reset however many outputs are selected.
    if (state.busy()) {
        return HotKeyChoice::nothing;
    }
    if (state.aggregate()) {
        return HotKeyChoice::reset;
    }
    return state.connectedSelected().size() >= 2 ? HotKeyChoice::fuse : HotKeyChoice::showPanel;
}

void AppDelegate::hotKeyAction() {
    if (appState_ == nullptr) {
        return;
    }
    switch (hotKeyChoice(*appState_)) {
    case HotKeyChoice::nothing:
        break;
    case HotKeyChoice::reset:
        appState_->reset();
        break;
    case HotKeyChoice::fuse:
        appState_->fuse();
        break;
    case HotKeyChoice::showPanel:
        showPanel();
        break;
    }
}

void AppDelegate::togglePanel(std::optional<Point> clickPoint) {
    if (platform_.panel.isVisible()) {
        closePanel();
    } else if (!closedByIconClick()) {
        showPanel(clickPoint);
    }
}

bool AppDelegate::closedByIconClick() const {
    // Where the tray tells no icon geometry, a click on the icon reaches the monitor first and
    // closes the panel; the same click must not open it again.
    return outsideCloseTime_ && !platform_.statusItem.buttonFrame() &&
           mainLoop_.now() - *outsideCloseTime_ < iconClickWindow;
}

void AppDelegate::showPanel(std::optional<Point> clickPoint) {
    // Placed by its content's size, which is known once the content is made and laid out.
    platform_.panel.load();
    const auto& screens = platform_.screens;
    // The anchor must be resolved before repositionPanel(), which falls back on it when the icon's
    // frame is unknown.
    trayAnchor_ = TrayAnchor::resolve(
        clickPoint, screens.knowsPointer() ? std::optional(screens.mouseLocation()) : std::nullopt,
        screens.screenAreas());
    repositionPanel();
    platform_.panel.orderFrontRegardless();
    mainLoop_.postAfter(monitorDelay, [weak = std::weak_ptr<AppDelegate*>(lifetime_)] {
        if (const auto self = weak.lock()) {
            (*self)->armMonitor();
        }
    });
}

void AppDelegate::armMonitor() {
    // The panel may have been closed again during the delay, and a hidden panel needs no monitor.
    if (!platform_.panel.isVisible()) {
        return;
    }
    // Showing twice within the delay queues two calls; the second replaces the first monitor so
    // that its token is not lost.
    if (eventMonitor_) {
        platform_.monitors.removeMonitor(*eventMonitor_);
        eventMonitor_.reset();
    }
    eventMonitor_ =
        platform_.monitors.addGlobalMonitor([weak = std::weak_ptr<AppDelegate*>(lifetime_)] {
            if (const auto self = weak.lock()) {
                (*self)->outsideClick();
            }
        });
}

void AppDelegate::outsideClick() {
    // Where the pointer is not known (Wayland), the monitor reports only what lies outside: the
    // panel losing the focus.
    if (platform_.screens.knowsPointer()) {
        const auto mouse = platform_.screens.mouseLocation();
        if (platform_.panel.frame().contains(mouse)) {
            return;
        }
        // Our own monitor also sees clicks on the tray icon; those belong to togglePanel.
        if (const auto icon = platform_.statusItem.buttonFrame(); icon && icon->contains(mouse)) {
            return;
        }
    }
    closePanel();
    // Stamped here and not in closePanel(), so closing by a toggle does not hold back the next
    // one.
    outsideCloseTime_ = mainLoop_.now();
}

void AppDelegate::closePanel() {
    platform_.panel.orderOut();
    if (eventMonitor_) {
        platform_.monitors.removeMonitor(*eventMonitor_);
        eventMonitor_.reset();
    }
}

void AppDelegate::repositionPanel() {
    // The fallback anchor is a rectangle of no size at the resolved point.
    auto anchor = Rect{trayAnchor_.point, {}};
    auto visible = trayAnchor_.visibleFrame;
    if (const auto icon = platform_.statusItem.buttonFrame()) {
        anchor = *icon;
        // The screen is looked up at the middle of the icon's right edge.
        visible = platform_.screens.visibleFrameAt({icon->maxX(), icon->midY()});
    }
    // Without a known visible area the height limit stays as it was.
    if (visible) {
        platform_.panel.setMaximumHeight(PanelPlacement::maximumHeight(*visible));
    }
    platform_.panel.setFrame(PanelPlacement::frame(anchor, currentContentSize_, visible));
}

void AppDelegate::handleSizeChange(const Notification& notification) {
    // The pointer form of any_cast gives null for another type instead of throwing, so such a
    // notification is ignored.
    const auto* size = std::any_cast<Size>(&notification.object);
    if (size == nullptr) {
        return;
    }
    // Kept even while the panel is hidden, so the next showing uses the latest size.
    currentContentSize_ = *size;
    if (platform_.panel.isVisible()) {
        repositionPanel();
    }
}

} // namespace echomesh
