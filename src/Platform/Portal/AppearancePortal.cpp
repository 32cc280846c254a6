/*
 * Feeds the desktop portal's colour scheme into DesktopAppearance. The constructor subscribes to
 * changes and then asks for the current value without waiting; both the reply and later change
 * signals end in take(), which unwraps and checks the value.
 */
#include "Platform/Portal/AppearancePortal.h"

#include "Panel/DesktopAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace echomesh {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.freedesktop.appearance");
const QString key = QStringLiteral("color-scheme");

// Read wraps the value in one variant more than ReadOne does; a portal may nest it further.
QVariant unwrapped(QVariant value) {
    // Peels one layer in each round, so a 1 inside two variants comes out as 1, and a value
    // without a wrapper passes unchanged.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

AppearancePortal::AppearancePortal(QDBusConnection bus, DesktopAppearance& appearance)
    : bus_(std::move(bus)), appearance_(appearance) {
    // Subscribed before the first read, so that a change made while the read is under way is not
    // missed.
    bus_.connect(service, path, settings, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QDBusMessage)));
    read(QStringLiteral("ReadOne"));
}

void AppearancePortal::read(const QString& method) {
    auto message = QDBusMessage::createMethodCall(service, path, settings, method);
    message << group << key;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    // The method name is captured so that the fallback happens once: a failed ReadOne leads to
    // Read, while a failed Read ends the attempt and leaves the appearance as it was.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* call) {
                // Deletion waits for the event loop, so the reply can still be read below.
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (!reply.isError()) {
                    take(reply.value().variant());
                } else if (method == QLatin1String("ReadOne")) {
                    // Portals before version 2 have no ReadOne; whatever they answer, Read
                    // is worth a try.
                    read(QStringLiteral("Read"));
                }
            });
}

void AppearancePortal::settingChanged(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    // The signal reports other settings too, which are dropped here. The size is tested first
    // because at() needs the index to exist.
    if (arguments.size() == 3 && arguments.at(0).toString() == group &&
        arguments.at(1).toString() == key) {
        take(arguments.at(2));
    }
}

void AppearancePortal::take(const QVariant& value) {
    // A 2 is passed on as 2, while a 3 or a value that is not a number clears the preference.
    const auto scheme = unwrapped(value);
    bool isNumber = false;
    const auto number = scheme.toUInt(&isNumber);
    // Anything else than the three values the setting has means no preference.
    appearance_.setColorScheme(isNumber && number <= 2 ? std::optional(number) : std::nullopt);
}

} // namespace echomesh
