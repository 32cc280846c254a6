/*
 * Turns the panel losing activation into the event its handlers wait for, since the panel's
 * deactivated signal calls them.
 */
#include "Desktop/ActivationEventMonitors.h"

namespace echomesh {

ActivationEventMonitors::ActivationEventMonitors(FloatingPanel& panel) {
    QObject::connect(&panel, &FloatingPanel::deactivated, &panel, [this] {
        // Loops over a copy, because a handler may add or remove monitors; the lookup skips those
        // removed meanwhile.
        auto current = handlers_;
        for (auto& [token, handler] : current) {
            if (handlers_.contains(token)) {
                handler();
            }
        }
    });
}

std::optional<EventMonitors::Token> ActivationEventMonitors::addGlobalMonitor(Handler handler) {
    const auto token = nextToken_++;
    handlers_.emplace(token, std::move(handler));
    return token;
}

} // namespace echomesh
