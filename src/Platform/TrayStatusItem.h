#pragma once

#include "Shell/ShellPlatform.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace echomesh {

// The tray icon that carries the title. A left click asks for the panel; the context menu
// offers every action, since some tray hosts keep the left click for themselves.
class TrayStatusItem final : public QObject, public StatusItem {
    Q_OBJECT

  public:
    explicit TrayStatusItem(QObject* parent = nullptr);

    void setTitle(const StatusTitle& title) override;
    std::optional<Rect> buttonFrame() const override;

    void show() { icon_.show(); }
    // The menu's "Share Audio" item follows the panel's switch.
    void setShareAudio(bool on, bool enabled);
    void setStartAtLogin(bool on, bool enabled);

    QSystemTrayIcon& icon() { return icon_; }

  signals:
    void clicked();
    void showPanelRequested();
    void shareAudioRequested(bool on);
    void rescanRequested();
    void startAtLoginRequested(bool on);
    void quitRequested();

  private:
    QSystemTrayIcon icon_;
    QMenu menu_;
    QAction* shareAudio_ = nullptr;
    QAction* startAtLogin_ = nullptr;
};

} // namespace echomesh
