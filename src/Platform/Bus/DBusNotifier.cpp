/*
 * Sends desktop notifications as asynchronous D-Bus calls and learns from the replies. The answer
 * to GetCapabilities decides whether later bodies are escaped, and the answer to Notify gives the
 * number by which a later notification with the same identifier replaces the shown one. A post
 * made before an answer has arrived works with what is known by then.
 */
#include "Platform/Bus/DBusNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace echomesh {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage notificationCall(const QString& method) {
    return QDBusMessage::createMethodCall(service, path, service, method);
}

} // namespace

DBusNotifier::DBusNotifier(QString applicationName, QDBusConnection bus, QObject* parent)
    : QObject(parent), applicationName_(std::move(applicationName)), bus_(std::move(bus)) {}

QString DBusNotifier::bodyText(const QString& body, bool serviceReadsMarkup) {
    if (!serviceReadsMarkup) {
        return body;
    }
    QString escaped;
    escaped.reserve(body.size());
    // One pass over the characters, so the ampersand of an entity just written is not escaped
    // again: "a<b" becomes "a&lt;b", not "a&amp;lt;b".
    for (const QChar character : body) {
        if (character == u'&') {
            escaped += QStringLiteral("&amp;");
        } else if (character == u'<') {
            escaped += QStringLiteral("&lt;");
        } else if (character == u'>') {
            escaped += QStringLiteral("&gt;");
        } else {
            escaped += character;
        }
    }
    return escaped;
}

void DBusNotifier::requestAuthorization(unsigned /*options*/) {
    if (!bus_.isConnected()) {
        return;
    }
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(notificationCall("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        const QDBusPendingReply<QStringList> reply = *watcher;
        // An error reply leaves the earlier assumption standing.
        if (reply.isValid()) {
            serviceReadsMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
        }
        watcher->deleteLater();
    });
}

void DBusNotifier::post(const SystemNotification& notification) {
    if (!bus_.isConnected()) {
        return;
    }
    const auto identifier = QString::fromStdString(notification.identifier);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.echomesh.Echomesh"));
    if (notification.playsDefaultSound) {
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    }
    auto call = notificationCall(QStringLiteral("Notify"));
    // An identifier not seen before gives 0, which asks for a new notification; a stored number
    // asks to replace that one. The final -1 leaves the time on screen to the service.
    call << applicationName_ << shownIds_.value(identifier, 0U) << QStringLiteral("audio-speakers")
         << QString::fromStdString(notification.title)
         << bodyText(QString::fromStdString(notification.body), serviceReadsMarkup_)
         << QStringList() << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, identifier] {
        const QDBusPendingReply<uint> reply = *watcher;
        // Notifications without an identifier are not remembered, so they never replace one
        // another.
        if (reply.isValid() && !identifier.isEmpty()) {
            shownIds_.insert(identifier, reply.value());
        }
        watcher->deleteLater();
    });
}

} // namespace echomesh
