#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <QStringList>

namespace echomesh::testing {

// The StatusNotifierItem watcher of a tray host such as KDE Plasma's: programs register their
// tray items with it, and the host tells them of clicks by calling their Activate method. Such
// a host says nothing of where the icon is.
class FakeStatusNotifierWatcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

  public:
    bool offer() {
        auto bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                  QDBusConnection::ExportAllSlots |
                                      QDBusConnection::ExportAllProperties) &&
               bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    void withdraw() {
        auto bus = QDBusConnection::sessionBus();
        bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }

    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return registered; }

    // A left click on the item, as the host reports it.
    void activate(const QString& item, int x, int y) const {
        // The item is named by its service, with or without its object path.
        const auto slash = item.indexOf(u'/');
        const auto service = slash < 0 ? item : item.left(slash);
        const auto path = slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
        auto call = QDBusMessage::createMethodCall(service, path,
                                                   QStringLiteral("org.kde.StatusNotifierItem"),
                                                   QStringLiteral("Activate"));
        call << x << y;
        // Without waiting: the program may well ask this process something meanwhile.
        QDBusConnection::sessionBus().asyncCall(call);
    }

    QStringList registered;

  public slots:
    void RegisterStatusNotifierItem(const QString& item) {
        registered << (item.startsWith(u'/') ? message().service() + item : item);
    }
    void RegisterStatusNotifierHost(const QString&) {}
};

} // namespace echomesh::testing
