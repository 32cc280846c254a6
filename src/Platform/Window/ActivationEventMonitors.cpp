/*
 * Runs the registered handlers whenever the panel reports that it lost the focus; they learn
 * nothing about a click's position.
 */
#include "Platform/Window/ActivationEventMonitors.h"

namespace echomesh {

ActivationEventMonitors::ActivationEventMonitors(FloatingPanel& panel) {
    QObject::connect(&panel, &FloatingPanel::deactivated, &panel, [this] { handlers_.callAll(); });
}

std::optional<EventMonitors::Token> ActivationEventMonitors::addGlobalMonitor(Handler handler) {
    return handlers_.add(std::move(handler));
}

} // namespace echomesh
