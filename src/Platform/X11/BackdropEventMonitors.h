#pragma once

#include "Platform/Window/FloatingPanel.h"
#include "Shell/MonitorHandlers.h"

#include <QWidget>

namespace echomesh {

// A window over the whole desktop, below the panel, clear but for a trace of colour so that
// the compositor hands it the clicks: each press on it counts as a click outside the panel.
class BackdropWindow final : public QWidget {
    Q_OBJECT

  public:
    BackdropWindow();

  signals:
    void pressed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// Where the X11 panel runs through XWayland: XWayland hears of no click on a Wayland window, so
// a backdrop catches the clicks outside the panel while it is shown.
class BackdropEventMonitors final : public EventMonitors {
  public:
    explicit BackdropEventMonitors(FloatingPanel& panel);

    std::optional<Token> addGlobalMonitor(Handler handler) override;
    void removeMonitor(Token token) override;

  private:
    FloatingPanel& panel_;
    BackdropWindow backdrop_;
    MonitorHandlers handlers_;
};

} // namespace echomesh
