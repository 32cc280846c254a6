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
// Newer portals want a program outside a sandbox to name its app ID first, before any other
// portal call on its connection; so the hot key gets a connection of its own, and names it
// there, where the portal has a registry. Every step is asynchronous; a portal without global
// shortcuts, or a refusal anywhere, leaves the program without a hot key, and says why once.
class PortalGlobalHotKey final : public QObject, public GlobalHotKey {
    Q_OBJECT

  public:
    static constexpr const char* shortcutId = "toggle-sharing";
    static constexpr const char* appId = "com.echomesh.Echomesh";
    static constexpr const char* sessionToken = "echomesh";

    PortalGlobalHotKey(MainLoop& mainLoop, QDBusConnection bus);
    ~PortalGlobalHotKey() override;

    void registerHotKey() override;
    void unregisterHotKey() override;

    // Whether the shortcut is bound and presses arrive.
    bool isBound() const { return bound_; }
    // Why there is no hot key, once the portal said so; empty while there is hope.
    QString problem() const { return problem_; }

  signals:
    // Comes with a press, before its action runs.
    void activationTokenReceived(const QString& token);
    // There will be no hot key through the portal; `problem()` says why.
    void gaveUp();

  private slots:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    // Activated(session, shortcut, timestamp, options): a press of a bound shortcut.
    void activated(const QDBusMessage& message);

  private:
    // Calls a portal method whose answer comes as the Response signal of a request object,
    // listening on that object before the call so that the answer cannot be missed.
    void callWithResponse(const QString& method, QVariantList arguments, const char* slot);
    void createSession();
    // Gives up on the hot key, and says so.
    void giveUp(const QString& why);
    QString nextToken();

    QDBusConnection bus_;
    QString session_;
    QString problem_;
    bool bound_ = false;
    unsigned tokens_ = 0;
};

} // namespace echomesh
