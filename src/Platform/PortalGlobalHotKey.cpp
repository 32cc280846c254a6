/*
 * Asks the desktop portal over D-Bus for one global shortcut and turns its signal into a key
 * press. Registering starts a chain that runs through the event loop: CreateSession answers to
 * sessionCreated, which stores the session handle and sends BindShortcuts, whose answer goes to
 * shortcutsBound. From then on, activated passes a press on if the shortcut is bound and both
 * session and id match. session_ marks a live session: while it is set, registerHotKey does
 * nothing, and unregisterHotKey closes and clears it so that registering can start again.
 */
#include "Platform/PortalGlobalHotKey.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>

namespace echomesh {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One element of the list that BindShortcuts takes: a structure of the D-Bus type (sa{sv}), so the
// list travels as a(sa{sv}).
struct Shortcut {
    QString id;
    QVariantMap properties;
};

// The order of the two fields is the wire format; the reader below must take them in the same
// order.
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

// The macro has to stand at global scope, which is why the namespace closes before it and opens
// again after it.
Q_DECLARE_METATYPE(echomesh::Shortcut)

namespace echomesh {

PortalGlobalHotKey::PortalGlobalHotKey(MainLoop& mainLoop, QDBusConnection bus)
    : GlobalHotKey(mainLoop), bus_(std::move(bus)) {
    // Qt can put the list into a message only when both the element and the list type are
    // registered, so this must come before BindShortcuts is sent.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
}

PortalGlobalHotKey::~PortalGlobalHotKey() {
    // Other copies may keep the bus connection open after this object is gone, so the session is
    // closed here explicitly.
    unregisterHotKey();
}

bool PortalGlobalHotKey::available(QDBusConnection bus) {
    if (!bus.isConnected()) {
        return false;
    }
    auto call = QDBusMessage::createMethodCall(portalService, portalPath,
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"));
    // Reading one property shows whether the interface is there: no portal, a portal without it,
    // or no answer within 1000 ms all end in an invalid reply.
    call << shortcutsInterface << QStringLiteral("version");
    // Events go on while it waits: the portal may live in this very process (tests do that).
    const QDBusReply<QDBusVariant> reply = bus.call(call, QDBus::BlockWithGui, 1000);
    return reply.isValid();
}

QString PortalGlobalHotKey::nextToken() {
    return QStringLiteral("echomesh%1").arg(++tokens_);
}

void PortalGlobalHotKey::callWithResponse(const QString& method, QVariantList arguments,
                                          const char* slot) {
    const auto token = nextToken();
    // The portal derives the request path from the caller's unique bus name, without its colon and
    // with dots as underscores, and from the token: :1.42 and echomesh2 give a path ending in
    // 1_42/echomesh2.
    auto sender = bus_.baseService().mid(1).replace(u'.', u'_');
    const auto requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    bus_.connect(portalService, requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                 QStringLiteral("Response"), this, slot);
    // The last argument must be the options map. It gets the token here, so that the portal
    // answers on the path listened to above.
    auto options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    auto call =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    call.setArguments(arguments);
    bus_.asyncCall(call);
}

void PortalGlobalHotKey::registerHotKey() {
    if (!bus_.isConnected() || !session_.isEmpty()) {
        return;
    }
    bus_.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                 SLOT(activated(QDBusMessage)));
    QVariantMap options;
    // Sessions and requests share one counter: the first registration uses echomesh1 for the
    // session, echomesh2 for the CreateSession request and echomesh3 for BindShortcuts.
    options.insert(QStringLiteral("session_handle_token"), nextToken());
    callWithResponse(QStringLiteral("CreateSession"), {options},
                     SLOT(sessionCreated(uint, QVariantMap)));
}

void PortalGlobalHotKey::sessionCreated(uint response, const QVariantMap& results) {
    // In the portal's Response signal 0 means success; other values mean that the user cancelled
    // or the request ended otherwise.
    if (response != 0) {
        return;
    }
    // A string by the portal's word, an object path from some desktops.
    const auto handle = results.value(QStringLiteral("session_handle"));
    session_ = handle.typeId() == qMetaTypeId<QDBusObjectPath>()
                   ? handle.value<QDBusObjectPath>().path()
                   : handle.toString();
    // Results without a handle give an empty string here, and binding needs a session to bind to.
    if (session_.isEmpty()) {
        return;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("description"),
                      QCoreApplication::translate("HotKey", "Switch sharing on or off"));
    // Only a wish: the desktop may choose other keys, so activated compares the shortcut's id and
    // not a key combination.
    properties.insert(QStringLiteral("preferred_trigger"), QStringLiteral("CTRL+ALT+d"));
    const QList<Shortcut> shortcuts{{QString::fromLatin1(shortcutId), properties}};
    callWithResponse(QStringLiteral("BindShortcuts"),
                     {QVariant::fromValue(QDBusObjectPath(session_)),
                      QVariant::fromValue(shortcuts), QString(), QVariantMap()},
                     SLOT(shortcutsBound(uint, QVariantMap)));
}

void PortalGlobalHotKey::shortcutsBound(uint response, const QVariantMap& /*results*/) {
    // After a refusal session_ stays set, so unregisterHotKey still closes the session.
    bound_ = response == 0;
}

void PortalGlobalHotKey::activated(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    // The slot receives the raw message, so the number of arguments has to be checked before they
    // are indexed.
    if (arguments.size() < 2) {
        return;
    }
    const auto session = arguments.at(0).value<QDBusObjectPath>().path();
    if (bound_ && session == session_ && arguments.at(1).toString() == QLatin1String(shortcutId)) {
        pressed();
    }
}

void PortalGlobalHotKey::unregisterHotKey() {
    if (session_.isEmpty()) {
        return;
    }
    // Close is called on the session's own object path, so it must be sent before session_ is
    // cleared.
    bus_.asyncCall(QDBusMessage::createMethodCall(portalService, session_,
                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
    bus_.disconnect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"),
                    this, SLOT(activated(QDBusMessage)));
    session_.clear();
    bound_ = false;
}

} // namespace echomesh
