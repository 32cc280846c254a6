#pragma once

#include "Shell/ShellPlatform.h"

#include <QObject>
#include <QQuickView>
#include <functional>

namespace echomesh {

class AppStateBridge;

// The window that hosts the panel's QML: frameless, above other windows, without a taskbar or
// pager entry, on every desktop. On X11 it is never managed or focused, so showing it does not
// take the keyboard from the program in use. Around the rounded panel it is transparent while a
// compositor runs and drawn in the panel's colour while none does.
class FloatingPanel final : public QObject, public PanelWindow {
    Q_OBJECT

  public:
    // `compositorRunning` is asked at each showing; compositors come and go.
    FloatingPanel(AppStateBridge& bridge, bool onX11, std::function<bool()> compositorRunning);

    bool isVisible() const override { return view_.isVisible(); }
    void orderFrontRegardless() override;
    void orderOut() override { view_.hide(); }
    Rect frame() const override;
    void setFrame(Rect frame) override;
    void setMaximumHeight(double height) override;

    // Lets the next showing take the focus on Wayland, where the compositor wants proof that
    // the user asked for it; used once.
    void setActivationToken(const QString& token) { activationToken_ = token; }

    QQuickView& view() { return view_; }

  signals:
    void quitRequested();
    // Where the window may take focus (Wayland), it lost it.
    void deactivated();

  private:
    QQuickView view_;
    bool onX11_;
    std::function<bool()> compositorRunning_;
    QString activationToken_;
};

} // namespace echomesh
