#pragma once

#include "Platform/Tray/DBusMenuExporter.h"
#include "Platform/Tray/StatusNotifierTypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <memory>

namespace echomesh {

// The tray item as a StatusNotifierItem of our own, for every tray host with a watcher (KDE
// Plasma, GNOME's AppIndicator extension, waybar, most Wayland bars): it hears the point the
// host sends with a click, and the activation token that lets the panel take the focus. It
// registers with the watcher whenever one appears, so that a tray host that starts after the
// program, or restarts, still shows it. The menu goes to the host over dbusmenu.
class StatusNotifierItem final : public QObject, protected QDBusContext {
    Q_OBJECT

  public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* path = "/StatusNotifierItem";

    StatusNotifierItem(QMenu& menu, QDBusConnection bus);
    ~StatusNotifierItem() override;

    // Whether a watcher runs now.
    bool watcherPresent() const;
    // The watcher accepted the item: a host shows it.
    bool isRegistered() const { return registered_; }
    QString serviceName() const { return serviceName_; }

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& text);
    void setAccessibleDescription(const QString& text) { accessibleDescription_ = text; }
    QString accessibleDescription() const { return accessibleDescription_; }

    // The token the host gave with the last click, once; empty when it gave none.
    QString takeActivationToken();

    // What the interface's properties read.
    StatusNotifierPixmaps iconPixmaps() const { return pixmaps_; }
    StatusNotifierToolTip toolTip() const;

    // The unique name of the host whose call is being answered; empty outside one.
    QString caller() const;
    // The host's calls; `caller` is the host's unique name on the bus.
    void activate(QPoint point, const QString& caller = {});
    void secondaryActivate();
    void contextMenu(QPoint point);
    void provideActivationToken(const QString& token);

  signals:
    // A left click; `point` as the host sent it, (0, 0) when it did not say.
    void activated(QPoint point);
    // A middle click.
    void secondaryActivated();
    void registeredChanged(bool registered);
    void newIcon();
    void newToolTip();

  private:
    void registerWithWatcher();
    // Whether the caller's points are local to its icon, and so say nothing of where it is.
    bool sendsIconLocalPoints(const QString& caller) const;

    QMenu& menu_;
    QDBusConnection bus_;
    QString serviceName_;
    DBusMenuExporter menuExporter_;
    QDBusServiceWatcher watcher_;
    StatusNotifierPixmaps pixmaps_;
    QString toolTip_;
    QString accessibleDescription_;
    QString activationToken_;
    bool registered_ = false;
    bool exported_ = false;
};

// The org.kde.StatusNotifierItem interface over an item.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyName)
    Q_PROPERTY(QString IconThemePath READ emptyName)
    Q_PROPERTY(echomesh::StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(echomesh::StatusNotifierPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(echomesh::StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(echomesh::StatusNotifierToolTip ToolTip READ toolTip)
    // What screen readers say of the icon; hosts read both, the attention icon's too.
    Q_PROPERTY(QString IconAccessibleDesc READ accessibleDescription)
    Q_PROPERTY(QString AttentionAccessibleDesc READ accessibleDescription)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

  public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem& item);

    QString category() const { return QStringLiteral("Hardware"); }
    QString id() const { return QStringLiteral("echomesh"); }
    QString title() const { return QStringLiteral("Echomesh"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString emptyName() const { return {}; }
    StatusNotifierPixmaps iconPixmap() const { return item_.iconPixmaps(); }
    StatusNotifierPixmaps noPixmaps() const { return {}; }
    StatusNotifierToolTip toolTip() const { return item_.toolTip(); }
    QString accessibleDescription() const { return item_.accessibleDescription(); }
    // A left click asks for the panel; the menu is for the right click.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const {
        return QDBusObjectPath(QString::fromLatin1(DBusMenuExporter::path));
    }

  public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    // Nothing of Echomesh follows the wheel; the host hears that the call arrived.
    void Scroll(int delta, const QString& orientation);
    void ProvideXdgActivationToken(const QString& token);

  signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

  private:
    StatusNotifierItem& item_;
};

} // namespace echomesh
