#include "Platform/Portal/PortalGlobalHotKey.h"

#include "Runtime/ProgramLog.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <algorithm>

namespace echomesh {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

struct Shortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace echomesh

Q_DECLARE_METATYPE(echomesh::Shortcut)

namespace echomesh {

namespace {

// The one shortcut, as the portal takes it: its ID, what it does, the keys it asks for.
QList<Shortcut> wantedShortcuts() {
    QVariantMap properties;
    properties.insert(QStringLiteral("description"),
                      QCoreApplication::translate("HotKey", "Switch sharing on or off"));
    properties.insert(QStringLiteral("preferred_trigger"), QStringLiteral("CTRL+ALT+D"));
    return {{QString::fromLatin1(PortalGlobalHotKey::shortcutId), properties}};
}

// Whether a portal's list of shortcuts (a(sa{sv}), as a session or a binding answers) holds ours.
bool holdsOurShortcut(const QVariant& list) {
    if (list.typeId() != qMetaTypeId<QDBusArgument>()) {
        return false;
    }
    QList<Shortcut> shortcuts;
    const auto argument = list.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(sa{sv})")) {
        return false;
    }
    argument >> shortcuts;
    return std::any_of(shortcuts.begin(), shortcuts.end(), [](const Shortcut& shortcut) {
        return shortcut.id == QLatin1String(PortalGlobalHotKey::shortcutId);
    });
}

} // namespace

} // namespace echomesh

namespace echomesh {

PortalGlobalHotKey::PortalGlobalHotKey(MainLoop& mainLoop, QDBusConnection bus)
    : GlobalHotKey(mainLoop), bus_(std::move(bus)) {
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
}

PortalGlobalHotKey::~PortalGlobalHotKey() {
    unregisterHotKey();
}

QString PortalGlobalHotKey::nextToken() {
    return QStringLiteral("echomesh%1").arg(++tokens_);
}

void PortalGlobalHotKey::callWithResponse(const QString& method, QVariantList arguments,
                                          const char* slot) {
    const auto token = nextToken();
    auto sender = bus_.baseService().mid(1).replace(u'.', u'_');
    const auto requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    bus_.connect(portalService, requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                 QStringLiteral("Response"), this, slot);
    auto options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    auto call =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    call.setArguments(arguments);
    // The answer comes as the signal; the reply itself only tells of a call that failed.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (finished->isError()) {
                    giveUp(finished->error().message());
                }
            });
}

void PortalGlobalHotKey::giveUp(const QString& why) {
    if (!problem_.isEmpty()) {
        return;
    }
    problem_ = why;
    logLine(QCoreApplication::translate(
                "HotKey", "no hot key (%1). Bind echomesh --toggle to a key in the desktop's "
                          "settings instead.")
                .arg(why)
                .toStdString());
    emit gaveUp();
}

void PortalGlobalHotKey::registerHotKey() {
    if (!session_.isEmpty() || !problem_.isEmpty()) {
        return;
    }
    if (!bus_.isConnected()) {
        giveUp(QCoreApplication::translate("HotKey", "there is no session bus"));
        return;
    }
    // Named first; a portal without the registry (older, or a sandbox's) answers with an
    // error, and the session is asked for all the same.
    auto registration = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
        QStringLiteral("Register"));
    registration << QString::fromLatin1(appId) << QVariantMap();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(registration), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                createSession();
            });
}

void PortalGlobalHotKey::createSession() {
    bus_.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                 SLOT(activated(QDBusMessage)));
    QVariantMap options;
    // The same in every run: some desktops name the shortcut's entry in their settings by it.
    options.insert(QStringLiteral("session_handle_token"), QString::fromLatin1(sessionToken));
    // Some portals (KDE Plasma 5.27) take the shortcuts only here, and open their settings
    // instead of binding when asked later.
    options.insert(QStringLiteral("shortcuts"), QVariant::fromValue(wantedShortcuts()));
    callWithResponse(QStringLiteral("CreateSession"), {options},
                     SLOT(sessionCreated(uint, QVariantMap)));
}

void PortalGlobalHotKey::sessionCreated(uint response, const QVariantMap& results) {
    if (response != 0) {
        giveUp(QCoreApplication::translate("HotKey", "no session was given"));
        return;
    }
    // A string by the portal's word, an object path from some desktops.
    const auto handle = results.value(QStringLiteral("session_handle"));
    session_ = handle.typeId() == qMetaTypeId<QDBusObjectPath>()
                   ? handle.value<QDBusObjectPath>().path()
                   : handle.toString();
    if (session_.isEmpty()) {
        return;
    }
    // Bound with the session: asking again would only open the desktop's settings.
    if (holdsOurShortcut(results.value(QStringLiteral("shortcuts")))) {
        bound_ = true;
        return;
    }
    callWithResponse(QStringLiteral("BindShortcuts"),
                     {QVariant::fromValue(QDBusObjectPath(session_)),
                      QVariant::fromValue(wantedShortcuts()), QString(), QVariantMap()},
                     SLOT(shortcutsBound(uint, QVariantMap)));
}

void PortalGlobalHotKey::shortcutsBound(uint response, const QVariantMap& /*results*/) {
    bound_ = response == 0;
    if (!bound_) {
        giveUp(QCoreApplication::translate("HotKey", "the shortcut was declined"));
    }
}

void PortalGlobalHotKey::activated(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    if (arguments.size() < 2) {
        return;
    }
    const auto session = arguments.at(0).value<QDBusObjectPath>().path();
    if (bound_ && session == session_ && arguments.at(1).toString() == QLatin1String(shortcutId)) {
        // Newer portals send a token that lets a window shown for this press take the focus.
        const auto options =
            arguments.size() > 3 ? qdbus_cast<QVariantMap>(arguments.at(3)) : QVariantMap();
        const auto token = options.value(QStringLiteral("activation_token")).toString();
        if (!token.isEmpty()) {
            emit activationTokenReceived(token);
        }
        pressed();
    }
}

void PortalGlobalHotKey::unregisterHotKey() {
    if (session_.isEmpty()) {
        return;
    }
    bus_.asyncCall(QDBusMessage::createMethodCall(portalService, session_,
                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
    bus_.disconnect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"),
                    this, SLOT(activated(QDBusMessage)));
    session_.clear();
    bound_ = false;
}

} // namespace echomesh
