#pragma once

#include "Platform/Sway/SwayIpc.h"
#include "Shell/AppDelegate.h"
#include "Shell/PanelMode.h"
#include "Shell/ShellPlatform.h"

#include <QObject>
#include <QQuickView>
#include <QTimer>
#include <functional>
#include <optional>

namespace echomesh {

class AppStateBridge;

// The window that hosts the panel's QML: frameless, above other windows, without a taskbar or
// pager entry, on every desktop. On X11 it is never managed or focused, so showing it does not
// take the keyboard from the program in use. On Wayland it takes the focus when shown, so that
// losing it can close it; there Escape closes it too, and on sway it floats next to the tray,
// moved there through sway's IPC. Around the rounded panel it is transparent while a compositor
// runs and drawn in the panel's colour while none does.
class FloatingPanel final : public QObject, public PanelWindow {
    Q_OBJECT

  public:
    // `compositorRunning` is asked at each showing; compositors come and go. `sway`, for
    // PanelMode::swayWindow, outlives the panel.
    FloatingPanel(AppStateBridge& bridge, PanelMode mode, std::function<bool()> compositorRunning,
                  SwayIpc* sway = nullptr);

    // Loads the panel's QML, unless it is loaded: the program does it just after its tray icon
    // is up, so that neither the icon nor the first showing waits for it. Laid out it is only
    // when first shown: what a panel never shown would make (its rows) costs nothing.
    void loadContent();
    // Loads it where needed and lays out the hidden content, which reports the size it will
    // show with.
    void load() override;

    bool isVisible() const override;
    void orderFrontRegardless() override;
    void orderOut() override;
    Rect frame() const override;
    void setFrame(Rect frame) override;
    void setMaximumHeight(double height) override;

    // Lets the next showing take the focus on Wayland, where the compositor wants proof that
    // the user asked for it; used once.
    void setActivationToken(const QString& token) { activationToken_ = token; }

    QQuickView& view() { return view_; }

  signals:
    void quitRequested();
    // Where the window takes the focus (Wayland), it lost it.
    void deactivated();
    void escapePressed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool takesFocus() const;
    void layOutHidden();
    // Asks for the frame again where the compositor gave the window another size.
    void keepFrame();
    // On sway the window maps into the scratchpad, by the rule sent at start and after each
    // reload, and is shown from there where it belongs: no frame in the wrong place.
    void sendSwayRule();
    void showOnSway();
    void presentOnSway();
    void moveOnSway();
    void swayFailed(const QString& error);

    AppStateBridge& bridge_;
    QQuickView view_;
    bool loaded_ = false;
    // Set before the QML was there to take it.
    std::optional<double> maximumHeight_;
    Rect frame_{{0, 0}, AppDelegate::initialContentSize};
    PanelMode mode_;
    std::function<bool()> compositorRunning_;
    SwayIpc* sway_;
    QString swayCriteria_;
    QTimer swayRetry_;
    int swayAttempts_ = 0;
    // How often the frame was asked of the compositor again since the window was shown.
    int frameAskedAgain_ = 0;
    bool swayProblemSaid_ = false;
    QString activationToken_;
};

} // namespace echomesh
