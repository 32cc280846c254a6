#pragma once

#include "Runtime/MainLoop.h"
#include "Runtime/NotificationCenter.h"
#include "Shell/GlobalHotKey.h"
#include "Shell/ShellPlatform.h"
#include "State/AppState.h"
#include "Views/ContentViewModel.h"
#include "Views/Geometry.h"

#include <chrono>
#include <memory>
#include <optional>

namespace echomesh {

// The shell around the one state: the tray title, the floating panel and where it hangs, the
// outside-click monitor, the hot key, and what happens at quit. Main thread only. The desktop
// program makes the platform's pieces and the state, then hands them here.
class AppDelegate {
  public:
    struct Platform {
        StatusItem& statusItem;
        PanelWindow& panel;
        Screens& screens;
        EventMonitors& monitors;
        GlobalHotKey& hotKey;
    };

    // Between showing the panel and watching for clicks outside it.
    static constexpr auto monitorDelay = std::chrono::milliseconds(150);
    static constexpr Size initialContentSize{panelWidth, 520};
    // How soon after a click outside closed the panel a toggle counts as that same click.
    static constexpr auto iconClickWindow = std::chrono::milliseconds(400);

    AppDelegate(MainLoop& mainLoop, NotificationCenter& center, Platform platform);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch steps that follow the state's creation and the making of the tray icon and the
    // panel: the title, the two subscriptions, the hot key's action and its registration.
    void applicationDidFinishLaunching(AppState& state);
    // Releases the hot key, removes the monitor, then gives the audio setup back.
    void applicationWillTerminate();

    void updateIcon();
    // `clickPoint`: where the tray host says the icon was clicked, in its own pixels.
    void togglePanel(std::optional<Point> clickPoint = std::nullopt);
    void showPanel(std::optional<Point> clickPoint = std::nullopt);
    void closePanel();
    void repositionPanel();
    void handleSizeChange(const Notification& notification);

    // What a press of the hot key does: reset an active mix, fuse two or more connected selected
    // outputs, or show the panel to pick some; nothing while an operation runs.
    enum class HotKeyChoice { nothing, reset, fuse, showPanel };
    static HotKeyChoice hotKeyChoice(const AppState& state);
    void hotKeyAction();

    Size currentContentSize() const { return currentContentSize_; }
    bool hasEventMonitor() const { return eventMonitor_.has_value(); }

  private:
    void armMonitor();
    void outsideClick();
    bool closedByIconClick() const;

    MainLoop& mainLoop_;
    NotificationCenter& center_;
    Platform platform_;
    AppState* appState_ = nullptr;
    std::optional<EventMonitors::Token> eventMonitor_;
    Size currentContentSize_ = initialContentSize;
    // Where the panel hangs when the tray tells no icon geometry, worked out at showing.
    TrayAnchor trayAnchor_;
    std::optional<MainLoop::TimePoint> outsideCloseTime_;
    std::vector<NotificationCenter::ObserverToken> observers_;
    // Delayed steps and the monitor hold the delegate weakly through this.
    std::shared_ptr<AppDelegate*> lifetime_ = std::make_shared<AppDelegate*>(this);
};

} // namespace echomesh
