#pragma once

#include "Platform/Tray/StatusNotifierItem.h"
#include "Shell/ShellPlatform.h"

#include <QAction>
#include <QDBusConnection>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <optional>

namespace echomesh {

// The tray icon that carries the title: our own StatusNotifierItem wherever a tray host's
// watcher runs or comes to run, and Qt's icon for X11 trays without one (XEmbed), which tell
// where the icon is. A left click asks for the panel; the context menu offers every action,
// since some tray hosts keep the left click for themselves (GNOME's shows the menu, whose first
// entry opens the panel).
class TrayStatusItem final : public QObject, public StatusItem {
    Q_OBJECT

  public:
    explicit TrayStatusItem(QDBusConnection bus, QObject* parent = nullptr);

    void setTitle(const StatusTitle& title) override;
    std::optional<Rect> buttonFrame() const override;

    // Shows the icon in whichever tray there is; false when there is none yet.
    bool show();
    // The menu's "Share Audio" item follows the panel's switch.
    void setShareAudio(bool on, bool enabled);
    void setStartAtLogin(bool on, bool enabled);
    void setKeepPlaying(bool on);
    // The saved mixes, one item each, the one that plays checked; a click shares it.
    void setNamedMixes(const QStringList& names, const QString& playing, bool enabled);
    // Offers to add the hot key to the desktop's own shortcuts, where it has no other way.
    void setShortcutSetupOffered(bool offered);
    // The activation token that came with the last click, once.
    QString takeActivationToken() { return item_.takeActivationToken(); }

    QSystemTrayIcon& icon() { return icon_; }
    StatusNotifierItem& item() { return item_; }

  signals:
    // `clickPoint`: where the host says the click was, when it says.
    void clicked(std::optional<echomesh::Point> clickPoint);
    void secondaryClicked();
    void showPanelRequested();
    void shareAudioRequested(bool on);
    void mixRequested(const QString& name);
    void rescanRequested();
    void startAtLoginRequested(bool on);
    void keepPlayingRequested(bool on);
    void shortcutSetupRequested();
    void quitRequested();

  private:
    QMenu menu_;
    QSystemTrayIcon icon_;
    StatusNotifierItem item_;
    QAction* shareAudio_ = nullptr;
    // The saved mixes' items, and a separator after them, go before this one.
    QAction* mixesEnd_ = nullptr;
    QList<QAction*> mixes_;
    QString playing_;
    QAction* startAtLogin_ = nullptr;
    QAction* keepPlaying_ = nullptr;
    QAction* shortcutSetup_ = nullptr;
};

} // namespace echomesh
