#pragma once

#include "Platform/Window/FloatingPanel.h"
#include "Shell/MonitorHandlers.h"

namespace echomesh {

// Where clicks elsewhere cannot be watched (Wayland), the panel losing the focus stands in for
// a click outside it.
class ActivationEventMonitors final : public EventMonitors {
  public:
    explicit ActivationEventMonitors(FloatingPanel& panel);

    std::optional<Token> addGlobalMonitor(Handler handler) override;
    void removeMonitor(Token token) override { handlers_.remove(token); }

  private:
    MonitorHandlers handlers_;
};

} // namespace echomesh
