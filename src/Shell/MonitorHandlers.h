#pragma once

#include "Shell/ShellPlatform.h"

#include <map>

namespace echomesh {

// The handlers of the installed event monitors, by token. A handler may remove monitors while
// they are called: a removed one is not called any more.
class MonitorHandlers {
  public:
    EventMonitors::Token add(EventMonitors::Handler handler) {
        const auto token = nextToken_++;
        handlers_.emplace(token, std::move(handler));
        return token;
    }
    // Whether it was installed.
    bool remove(EventMonitors::Token token) { return handlers_.erase(token) > 0; }
    bool empty() const { return handlers_.empty(); }
    std::size_t size() const { return handlers_.size(); }

    // One event for every monitor.
    void callAll() {
        const auto current = handlers_;
        for (const auto& [token, handler] : current) {
            if (handlers_.contains(token)) {
                handler();
            }
        }
    }

  private:
    std::map<EventMonitors::Token, EventMonitors::Handler> handlers_;
    EventMonitors::Token nextToken_ = 1;
};

} // namespace echomesh
