#pragma once

#include "Shell/GlobalHotKey.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace echomesh {

// Control+Alt+D through the desktop portal's global shortcuts (Wayland desktops that offer
// them): a session with one shortcut, which the desktop may let the user confirm or rebind.
// Every step is asynchronous; a refusal anywhere leaves the program without a hot key.
class PortalGlobalHotKey final : public QObject, public GlobalHotKey {
    Q_OBJECT

  public:
    static constexpr const char* shortcutId = "toggle-sharing";

    PortalGlobalHotKey(MainLoop& mainLoop, QDBusConnection bus);
    ~PortalGlobalHotKey() override;

    // Whether the bus has a portal that offers global shortcuts.
    static bool available(QDBusConnection bus);

    void registerHotKey() override;
    void unregisterHotKey() override;

    // Whether the shortcut is bound and presses arrive.
    bool isBound() const { return bound_; }

  private slots:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    // Activated(session, shortcut, timestamp, options): a press of a bound shortcut.
    void activated(const QDBusMessage& message);

  private:
    // Calls a portal method whose answer comes as the Response signal of a request object,
    // listening on that object before the call so that the answer cannot be missed.
    void callWithResponse(const QString& method, QVariantList arguments, const char* slot);
    QString nextToken();

    QDBusConnection bus_;
    QString session_;
    bool bound_ = false;
    unsigned tokens_ = 0;
};

} // namespace echomesh
