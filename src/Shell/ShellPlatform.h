#pragma once

#include "Views/Geometry.h"
#include "Views/StatusTitle.h"
#include "Views/TrayAnchor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace echomesh {

// What the desktop offers the shell, in screen coordinates (logical pixels, y pointing down).

// The tray icon that carries the title.
class StatusItem {
  public:
    StatusItem() = default;
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;
    virtual ~StatusItem() = default;

    virtual void setTitle(const StatusTitle& title) = 0;
    // The icon's frame; none where the tray host does not tell it.
    virtual std::optional<Rect> buttonFrame() const = 0;
};

// The window that hosts the panel.
class PanelWindow {
  public:
    PanelWindow() = default;
    PanelWindow(const PanelWindow&) = delete;
    PanelWindow& operator=(const PanelWindow&) = delete;
    virtual ~PanelWindow() = default;

    // Makes its content where it is not made yet, and lays it out as it will show, which
    // reports its size: called before each showing.
    virtual void load() = 0;
    virtual bool isVisible() const = 0;
    // Shows it above other windows without activating the program.
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    virtual Rect frame() const = 0;
    virtual void setFrame(Rect frame) = 0;
    // The tallest the content may grow on the screen the panel is on; what is taller scrolls.
    virtual void setMaximumHeight(double height) = 0;
};

// The screens and the pointer.
class Screens {
  public:
    Screens() = default;
    Screens(const Screens&) = delete;
    Screens& operator=(const Screens&) = delete;
    virtual ~Screens() = default;

    virtual Point mouseLocation() const = 0;
    // Whether `mouseLocation` is current: a Wayland program learns it only inside its windows.
    virtual bool knowsPointer() const = 0;
    // Every screen, the primary one first.
    virtual std::vector<ScreenArea> screenAreas() const = 0;
    // The usable area (without panels and docks) of the screen that holds `point`, if any.
    virtual std::optional<Rect> visibleFrameAt(Point point) const = 0;
};

// Watches mouse-down events (left and right button) anywhere on the desktop without taking them
// from the program they are meant for.
class EventMonitors {
  public:
    using Token = std::uint64_t;
    using Handler = std::function<void()>;

    EventMonitors() = default;
    EventMonitors(const EventMonitors&) = delete;
    EventMonitors& operator=(const EventMonitors&) = delete;
    virtual ~EventMonitors() = default;

    // Calls `handler` on the main thread for each mouse-down; none when it cannot watch.
    virtual std::optional<Token> addGlobalMonitor(Handler handler) = 0;
    virtual void removeMonitor(Token token) = 0;
};

} // namespace echomesh
