#pragma once

#include "Platform/X11/X11Connection.h"
#include "Shell/MonitorHandlers.h"

namespace echomesh {

// Left and right mouse-downs anywhere on the display, seen as XInput2 raw events on the root
// window: the click still goes to the window it was meant for. The server sends them only
// while a monitor is installed.
class X11EventMonitors final : public EventMonitors {
  public:
    explicit X11EventMonitors(X11Connection& x11);
    ~X11EventMonitors() override;

    std::optional<Token> addGlobalMonitor(Handler handler) override;
    void removeMonitor(Token token) override;

  private:
    void select(bool watching);
    void handle(const xcb_generic_event_t& event);

    X11Connection& x11_;
    // None where the server has no XInput2.
    std::optional<std::uint8_t> inputOpcode_;
    MonitorHandlers handlers_;
};

} // namespace echomesh
