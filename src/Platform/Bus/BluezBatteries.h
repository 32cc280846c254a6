#pragma once

#include "Services/BluetoothBatteries.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <map>

class QDBusArgument;

namespace echomesh {

// Bluetooth battery levels as BlueZ reports them on the system bus: org.bluez.Battery1's
// Percentage on each device, followed as it changes, appears and goes, and as bluetoothd comes
// and goes. Without the bus or bluetoothd there are no levels, and nothing is said.
class BluezBatteries final : public QObject, public BluetoothBatteries {
    Q_OBJECT

  public:
    explicit BluezBatteries(QDBusConnection bus = QDBusConnection::systemBus(),
                            QObject* parent = nullptr);

    std::optional<float> level(std::string_view address) const override;

  private slots:
    void interfacesAdded(const QDBusMessage& message);
    void interfacesRemoved(const QDBusMessage& message);
    void propertiesChanged(const QDBusMessage& message);

  private:
    // What is known of one device object.
    struct Device {
        QString address;
        std::optional<float> percentage;
    };

    // Asks for every object afresh.
    void reload();
    void managedObjects(const QDBusMessage& reply);
    // One object's interfaces with their properties, a{sa{sv}}.
    void takeInterfaces(const QString& path, const QDBusArgument& interfaces);
    void takeProperties(const QString& path, const QString& interface,
                        const QVariantMap& properties);

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    std::map<QString, Device> devices_;
};

} // namespace echomesh
