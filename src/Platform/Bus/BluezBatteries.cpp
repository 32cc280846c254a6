/*
 * Keeps a table of BlueZ device objects, keyed by object path, with each one's address and battery
 * percentage. A GetManagedObjects call fills the table; three bus signals then keep it current,
 * and a change of the service's owner empties it and asks again. The snapshot and InterfacesAdded
 * go through takeInterfaces to takeProperties, while PropertiesChanged goes to takeProperties
 * directly. level() reads the table alone, so it does not wait for the bus, and changed() follows
 * each update of the table.
 */
#include "Platform/Bus/BluezBatteries.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRegularExpression>

namespace echomesh {

namespace {

const QString service = QStringLiteral("org.bluez");
const QString objectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString deviceInterface = QStringLiteral("org.bluez.Device1");
const QString batteryInterface = QStringLiteral("org.bluez.Battery1");

// ".../dev_00_1B_66_AA_BB_CC" names its device's address, where Device1 has not said it yet.
QString addressFromPath(const QString& path) {
    // The "$" ties the match to the end of the path, so objects below a device, such as
    // ".../dev_00_1B_66_AA_BB_CC/service0010", give no address.
    static const QRegularExpression device(
        QStringLiteral("/dev_([0-9A-Fa-f]{2}(?:_[0-9A-Fa-f]{2}){5})$"));
    const auto match = device.match(path);
    return match.hasMatch() ? match.captured(1).replace(u'_', u':').toUpper() : QString();
}

// A percentage as BlueZ sends it (a byte), or any other number from 0 to 100.
std::optional<float> percentageOf(const QVariant& value) {
    bool number = false;
    const auto percentage = value.toDouble(&number);
    // Written as a negated range so that NaN, for which both comparisons are false, is turned away
    // too. 0 and 100 pass; 101 and -1 give no level.
    if (!number || !(percentage >= 0 && percentage <= 100)) {
        return std::nullopt;
    }
    return static_cast<float>(percentage);
}

} // namespace

BluezBatteries::BluezBatteries(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)),
      watcher_(service, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    // Without a connection the table stays empty and level() answers nullopt for every address.
    if (!bus_.isConnected()) {
        return;
    }
    // The signals are subscribed to before reload() asks for the objects, so a device that appears
    // while the answer is on its way is not missed.
    bus_.connect(service, QStringLiteral("/"), objectManager, QStringLiteral("InterfacesAdded"),
                 this, SLOT(interfacesAdded(QDBusMessage)));
    bus_.connect(service, QStringLiteral("/"), objectManager, QStringLiteral("InterfacesRemoved"),
                 this, SLOT(interfacesRemoved(QDBusMessage)));
    // The empty path matches signals from any object of the service, since each device sends its
    // own; message.path() later tells which one it was.
    bus_.connect(service, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged(QDBusMessage)));
    // bluetoothd restarted, or started after us: what it knows now replaces what it knew.
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        // This runs when the name loses its owner as well as when it gains one, so old levels
        // disappear at once instead of staying until reload() is answered.
        devices_.clear();
        changed();
        reload();
    });
    reload();
}

std::optional<float> BluezBatteries::level(std::string_view address) const {
    const auto wanted = QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()));
    for (const auto& [path, device] : devices_) {
        // The table is keyed by path, so finding an address means a walk through it. An entry
        // without a percentage is passed over, which lets a second object with the same address
        // still supply the level.
        if (device.percentage && device.address.compare(wanted, Qt::CaseInsensitive) == 0) {
            return device.percentage;
        }
    }
    return std::nullopt;
}

void BluezBatteries::reload() {
    const auto call = QDBusMessage::createMethodCall(service, QStringLiteral("/"), objectManager,
                                                     QStringLiteral("GetManagedObjects"));
    // The call does not block. The watcher is a child of this object, so an unanswered one goes
    // with it; an answered one deletes itself later, because it is still emitting its signal here.
    // An error leaves the table as it was.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (!finished->isError()) {
                    managedObjects(finished->reply());
                }
            });
}

void BluezBatteries::managedObjects(const QDBusMessage& reply) {
    if (reply.arguments().isEmpty()) {
        return;
    }
    // a{oa{sa{sv}}}
    const auto objects = reply.arguments().constFirst().value<QDBusArgument>();
    // Checked before the table is cleared, so a reply of another shape does not cost the levels
    // already known.
    if (objects.currentType() != QDBusArgument::MapType) {
        return;
    }
    devices_.clear();
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        objects.beginMapEntry();
        // QDBusArgument is read strictly in order: the key first, then takeInterfaces reads the
        // value from the same argument, and only then can the entry be closed.
        objects >> path;
        takeInterfaces(path.path(), objects);
        objects.endMapEntry();
    }
    objects.endMap();
    changed();
}

void BluezBatteries::takeInterfaces(const QString& path, const QDBusArgument& interfaces) {
    if (interfaces.currentType() != QDBusArgument::MapType) {
        return;
    }
    interfaces.beginMap();
    while (!interfaces.atEnd()) {
        QString interface;
        QVariantMap properties;
        interfaces.beginMapEntry();
        // Each entry is read whole, even for an interface that takeProperties ignores, because
        // reading is what moves on to the next one.
        interfaces >> interface >> properties;
        interfaces.endMapEntry();
        takeProperties(path, interface, properties);
    }
    interfaces.endMap();
}

void BluezBatteries::takeProperties(const QString& path, const QString& interface,
                                    const QVariantMap& properties) {
    if (interface == deviceInterface) {
        const auto address = properties.value(QStringLiteral("Address")).toString();
        // A PropertiesChanged for Device1 carries just what changed, often without the address; an
        // empty value must not wipe the one already stored.
        if (!address.isEmpty()) {
            devices_[path].address = address.toUpper();
        }
    } else if (interface == batteryInterface && properties.contains(QStringLiteral("Percentage"))) {
        auto& device = devices_[path];
        // A value that percentageOf rejects clears the earlier level rather than leaving it to
        // look current.
        device.percentage = percentageOf(properties.value(QStringLiteral("Percentage")));
        // Battery1 may be read before Device1 has given an address. The one taken from the path
        // serves until then, and Device1's replaces it when it comes.
        if (device.address.isEmpty()) {
            device.address = addressFromPath(path);
        }
    }
}

void BluezBatteries::interfacesAdded(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    if (arguments.size() != 2) {
        return;
    }
    const auto path = arguments.at(0).value<QDBusObjectPath>().path();
    takeInterfaces(path, arguments.at(1).value<QDBusArgument>());
    changed();
}

void BluezBatteries::interfacesRemoved(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    if (arguments.size() != 2) {
        return;
    }
    const auto path = arguments.at(0).value<QDBusObjectPath>().path();
    const auto removed = arguments.at(1).toStringList();
    const auto device = devices_.find(path);
    if (device == devices_.end()) {
        return;
    }
    // Without Device1 the whole entry goes. When just Battery1 goes, the address is kept, so a
    // battery that comes back can be found by it again.
    if (removed.contains(deviceInterface)) {
        devices_.erase(device);
    } else if (removed.contains(batteryInterface)) {
        device->second.percentage.reset();
    }
    changed();
}

void BluezBatteries::propertiesChanged(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    if (arguments.size() != 3) {
        return;
    }
    const auto interface = arguments.at(0).toString();
    // The subscription hears property changes of every BlueZ object; those of other interfaces are
    // dropped here without a changed().
    if (interface != batteryInterface && interface != deviceInterface) {
        return;
    }
    const auto changedProperties = qdbus_cast<QVariantMap>(arguments.at(1));
    takeProperties(message.path(), interface, changedProperties);
    // The third argument lists properties that changed without their new value being sent, so the
    // stored percentage no longer holds.
    if (interface == batteryInterface &&
        arguments.at(2).toStringList().contains(QStringLiteral("Percentage"))) {
        devices_[message.path()].percentage.reset();
    }
    changed();
}

} // namespace echomesh
