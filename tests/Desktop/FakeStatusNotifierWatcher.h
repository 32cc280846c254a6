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
    explicit FakeStatusNotifierWatcher(QDBusConnection bus = QDBusConnection::sessionBus())
        : bus_(std::move(bus)) {}

    bool offer() {
        return bus_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                   QDBusConnection::ExportAllSlots |
                                       QDBusConnection::ExportAllProperties) &&
               bus_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    // As a tray host that ends: what was registered is forgotten.
    void withdraw() {
        bus_.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        registered.clear();
    }

    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return registered; }

    // A left click on the item, as the host reports it.
    void activate(const QString& item, int x, int y) const {
        callItem(item, QStringLiteral("Activate"), {x, y});
    }

    // A call of the host on a registered item's StatusNotifierItem interface, without waiting:
    // the program may well ask this process something meanwhile.
    void callItem(const QString& item, const QString& method, const QVariantList& arguments,
                  const QString& interface = QStringLiteral("org.kde.StatusNotifierItem")) const {
        bus_.asyncCall(itemCall(item, method, arguments, interface));
    }

    // The same call, waiting for the answer while the event loop runs.
    QDBusMessage askItem(const QString& item, const QString& method, const QVariantList& arguments,
                         const QString& interface = QStringLiteral("org.kde.StatusNotifierItem"),
                         const QString& objectPath = {}) const {
        return bus_.call(itemCall(item, method, arguments, interface, objectPath),
                         QDBus::BlockWithGui);
    }

    // Listens, as a host does, for changes of a registered item's menu entries.
    bool watchMenu(const QString& item) {
        return bus_.connect(
            item, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("ItemsPropertiesUpdated"), this, SLOT(menuEntriesChanged()));
    }

    QStringList registered;
    int menuUpdates = 0;

  private:
    static QDBusMessage itemCall(const QString& item, const QString& method,
                                 const QVariantList& arguments, const QString& interface,
                                 const QString& objectPath = {}) {
        // The item is named by its service, with or without its object path.
        const auto slash = item.indexOf(u'/');
        const auto service = slash < 0 ? item : item.left(slash);
        auto path = slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
        if (!objectPath.isEmpty()) {
            path = objectPath;
        }
        auto call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        return call;
    }

    QDBusConnection bus_;

  public slots:
    void RegisterStatusNotifierItem(const QString& item) {
        registered << (item.startsWith(u'/') ? message().service() + item : item);
    }
    void RegisterStatusNotifierHost(const QString&) {}

  private slots:
    void menuEntriesChanged() { ++menuUpdates; }
};

} // namespace echomesh::testing
