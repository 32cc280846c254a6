/*
 * Runs PortalGlobalHotKey against a fake desktop portal on a private bus and checks the calls it
 * makes, when it counts as bound, and which Activated signals run its action. The fake sits on one
 * connection and the hot key on another, so calls and signals pass through a real bus daemon. A
 * test sets the fake's fields, offers it on the bus, registers the hot key, and then reads what
 * the fake recorded and which presses ran. Both live on the test's thread, so the fake answers
 * only while the event loop is run by qWaitFor or qWait.
 */
#include "Desktop/PrivateBus.h"
#include "Platform/Loop/QtMainLoop.h"
#include "Platform/Portal/PortalGlobalHotKey.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>
#include <functional>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// The desktop portal's global shortcuts as a desktop offers them: the registry of app IDs,
// sessions, bindings, and the Activated signal when the user presses a bound shortcut. What a
// portal may lack, or insist on, is switched by its fields.
class FakePortal final : public QDBusVirtualObject {
  public:
    explicit FakePortal(QDBusConnection bus) : bus_(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }

    // Notes the member's name before deciding, so refused calls are in `calls` too. Returning
    // false leaves the message to Qt, which answers with an error; that is how a portal lacking an
    // interface looks to the hot key. Register is decided before hasGlobalShortcuts, so a portal
    // without shortcuts can still accept an app ID.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto member = message.member();
        calls.push_back(member.toStdString());
        if (member == QLatin1String("Register")) {
            if (!hasRegistry) {
                return false;
            }
            registered.push_back(message.arguments().at(0).toString().toStdString());
            connection.send(message.createReply());
        } else if (!hasGlobalShortcuts) {
            return false;
        } else if (member == QLatin1String("CreateSession") && wantsAppId && registered.empty()) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"),
                                         QStringLiteral("An app id is required")));
        } else if (member == QLatin1String("CreateSession")) {
            const auto options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            // The path carries the caller's bus name and its token: from ":1.7" with the token
            // "echomesh" it ends in "session/1_7/echomesh".
            session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                          .arg(senderPart(message),
                               options.value(QStringLiteral("session_handle_token")).toString());
            // The handle goes out as a plain string, not as an object path, and the hot key must
            // read it as one.
            QVariantMap results{{QStringLiteral("session_handle"), QVariant::fromValue(session)}};
            // As KDE Plasma 5.27's portal: the shortcuts given here are bound, and said so.
            if (bindsInSession) {
                const auto shortcuts = options.value(QStringLiteral("shortcuts"));
                bound = idsAndTriggers(shortcuts.value<QDBusArgument>());
                results.insert(QStringLiteral("shortcuts"), shortcuts);
            }
            respond(message, connection, 0, results);
        } else if (member == QLatin1String("BindShortcuts")) {
            // The list is the second argument, after the session. It is recorded whatever
            // bindingResponse says, so `bound` tells what was asked for, not what was granted.
            bound = idsAndTriggers(message.arguments().at(1).value<QDBusArgument>());
            respond(message, connection, bindingResponse, {});
        } else if (member == QLatin1String("Close")) {
            // Close is called on the session's own path, so the path says which session ended.
            closed.push_back(message.path().toStdString());
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

    // Sends the signal without checking that the session is open or the shortcut bound, so a test
    // can send presses that the hot key must ignore. With an empty token the option is left out
    // altogether.
    void activate(const QString& sessionPath, const QString& shortcut,
                  const QString& activationToken = {}) const {
        auto signal =
            QDBusMessage::createSignal(portalPath, shortcutsInterface, QStringLiteral("Activated"));
        QVariantMap options;
        if (!activationToken.isEmpty()) {
            options.insert(QStringLiteral("activation_token"), activationToken);
        }
        // The qulonglong makes the timestamp an unsigned 64-bit number on the bus; a plain 0 would
        // go out as a 32-bit integer and change the signal's signature.
        signal << QVariant::fromValue(QDBusObjectPath(sessionPath)) << shortcut << qulonglong{0}
               << options;
        bus_.send(signal);
    }

    // The path of the latest session. It stays set after Close, so a test can still send a press
    // for a closed session.
    QString session;
    std::vector<std::string> calls;
    std::vector<std::string> registered;
    // Replaced, not added to, by each binding.
    std::vector<std::string> bound;
    std::vector<std::string> closed;
    // The code of the Response to BindShortcuts: 0 grants the binding, another value refuses it.
    uint bindingResponse = 0;
    bool hasRegistry = true;
    bool hasGlobalShortcuts = true;
    // As portals from 1.21 are: no session for a program that has not named itself.
    bool wantsAppId = false;
    bool bindsInSession = false;

  private:
    // "ID TRIGGER" for each shortcut of a list of them.
    static std::vector<std::string> idsAndTriggers(const QDBusArgument& list) {
        std::vector<std::string> shortcuts;
        // A QDBusArgument is read as a stream, so the begin and end calls must follow the list's
        // shape exactly: an array of structures, each an ID and a map of properties.
        list.beginArray();
        while (!list.atEnd()) {
            QString id;
            QVariantMap properties;
            list.beginStructure();
            list >> id >> properties;
            list.endStructure();
            shortcuts.push_back(
                id.toStdString() + " " +
                properties.value(QStringLiteral("preferred_trigger")).toString().toStdString());
        }
        list.endArray();
        return shortcuts;
    }

    // Turns a unique bus name into a path element: ":1.42" loses its colon and becomes "1_42".
    static QString senderPart(const QDBusMessage& message) {
        return message.service().mid(1).replace(u'.', u'_');
    }

    // Answers with the request's path, then the request's Response signal.
    static void respond(const QDBusMessage& message, const QDBusConnection& connection,
                        uint response, const QVariantMap& results) {
        // The options are the last argument of both CreateSession and BindShortcuts, though the
        // number of arguments before them differs.
        const auto options = qdbus_cast<QVariantMap>(message.arguments().last());
        // A caller can work this path out from its own bus name and token, and so listen for the
        // Response before it makes the call.
        const auto request =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(senderPart(message), options.value(QStringLiteral("handle_token")).toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // Sent straight after the reply on the same connection, so it arrives right behind it; a
        // listener that subscribes only on seeing the reply may be too late.
        auto signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        connection.send(signal);
    }

    QDBusConnection bus_;
};

class Portal : public testing::PrivateBusTest {
  protected:
    void SetUp() override {
        PrivateBusTest::SetUp();
        portal = std::make_unique<FakePortal>(*serviceBus);
    }

    void TearDown() override {
        // The hot key goes while its connection and the bus daemon are still up; the base class
        // then takes both down.
        hotKey.reset();
        PrivateBusTest::TearDown();
    }

    void offerPortal() {
        // The object comes before the name, so whoever sees the service appear finds it answering.
        // SubPath also brings calls on paths below, such as a session's Close, to the fake.
        ASSERT_TRUE(
            serviceBus->registerVirtualObject(portalPath, portal.get(), QDBusConnection::SubPath));
        ASSERT_TRUE(serviceBus->registerService(portalService));
    }

    // Registers the hot key and waits until it is bound, or given up.
    void registerHotKey() {
        // Assigning over a live hot key would destroy the old one only after the new one is built,
        // so tests that register again reset it first.
        hotKey = std::make_unique<PortalGlobalHotKey>(loop, *programBus);
        // Numbers the presses as they run, so `presses` shows both their count and their order.
        hotKey->action = [this] { presses.push_back(++pressCount); };
        hotKey->registerHotKey();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !portal->bound.empty() || !hotKey->problem().isEmpty(); }, 5000));
        QTest::qWait(50); // the Response of the binding
    }

    std::unique_ptr<FakePortal> portal;
    QtMainLoop loop;
    std::unique_ptr<PortalGlobalHotKey> hotKey;
    std::vector<int> presses;
    int pressCount = 0;
};

TEST_F(Portal, BindsTheShortcutAndRunsTheActionOncePerActivationInOrder) {
    offerPortal();
    registerHotKey();
    // The app ID before anything else on the connection.
    EXPECT_THAT(portal->calls, ElementsAre("Register", "CreateSession", "BindShortcuts"));
    EXPECT_THAT(portal->registered, ElementsAre(PortalGlobalHotKey::appId));
    EXPECT_THAT(portal->bound, ElementsAre("toggle-sharing CTRL+ALT+D"));
    // The same session token in every run: it names the shortcut's entry on some desktops.
    EXPECT_TRUE(portal->session.endsWith(QStringLiteral("/echomesh")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hotKey->isBound(); }, 5000));

    portal->activate(portal->session, QStringLiteral("toggle-sharing"));
    // Another shortcut and another session must both be passed over. Signals from one connection
    // arrive in order, so once the last press below has run, these two have already been
    // delivered.
    portal->activate(portal->session, QStringLiteral("something-else"));
    portal->activate(QStringLiteral("/org/freedesktop/portal/desktop/session/x/other"),
                     QStringLiteral("toggle-sharing"));
    portal->activate(portal->session, QStringLiteral("toggle-sharing"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses.size() == 2; }, 5000));
    QTest::qWait(50);
    EXPECT_THAT(presses, ElementsAre(1, 2));

    // A token that comes with a press is handed on before the press's action runs.
    std::vector<std::string> seen;
    QObject::connect(hotKey.get(), &PortalGlobalHotKey::activationTokenReceived,
                     [&](const QString& token) {
                         // Two presses have run by now, so a token handed on in time reads "press
                         // 3"; had the action run first, it would read "press 4".
                         seen.push_back(token.toStdString() + " before press " +
                                        std::to_string(presses.size() + 1));
                     });
    portal->activate(portal->session, QStringLiteral("toggle-sharing"), QStringLiteral("t-1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses.size() == 3; }, 5000));
    EXPECT_THAT(seen, ElementsAre("t-1 before press 3"));

    const auto session = portal->session.toStdString();
    hotKey->unregisterHotKey();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !portal->closed.empty(); }, 5000));
    EXPECT_THAT(portal->closed, ElementsAre(session));
    // The fake still sends this for the closed session, and the hot key must not act on it.
    // Nothing will happen to wait for, hence a fixed pause.
    portal->activate(portal->session, QStringLiteral("toggle-sharing"));
    QTest::qWait(50);
    EXPECT_EQ(presses.size(), 3U);
}

TEST_F(Portal, APortalThatBindsWithTheSessionIsNotAskedToBindAgain) {
    portal->bindsInSession = true;
    offerPortal();
    registerHotKey();
    EXPECT_TRUE(QTest::qWaitFor([&] { return hotKey->isBound(); }, 5000));
    EXPECT_THAT(portal->calls, ElementsAre("Register", "CreateSession"));
    EXPECT_THAT(portal->bound, ElementsAre("toggle-sharing CTRL+ALT+D"));
    portal->activate(portal->session, QStringLiteral("toggle-sharing"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses.size() == 1; }, 5000));
}

TEST_F(Portal, APortalWithoutTheRegistryOrWantingTheAppIdStillGivesTheHotKey) {
    offerPortal();
    // CreateSession now fails unless Register has come first.
    portal->wantsAppId = true;
    registerHotKey();
    EXPECT_TRUE(QTest::qWaitFor([&] { return hotKey->isBound(); }, 5000));

    hotKey.reset();
    portal->hasRegistry = false;
    portal->wantsAppId = false;
    portal->registered.clear();
    // registerHotKey waits until `bound` is filled; entries left from the first round would end
    // that wait at once.
    portal->bound.clear();
    registerHotKey();
    EXPECT_TRUE(QTest::qWaitFor([&] { return hotKey->isBound(); }, 5000));
}

TEST_F(Portal, WhereThePortalCannotBindThereIsNoHotKeyAndItSaysWhy) {
    const struct {
        const char* name;
        std::function<void(FakePortal&)> portal;
        const char* problem;
    } cases[] = {
        {"no portal", nullptr, ""},
        {"no global shortcuts", [](FakePortal& fake) { fake.hasGlobalShortcuts = false; }, ""},
        {"an app ID wanted, no registry",
         [](FakePortal& fake) {
             fake.hasRegistry = false;
             fake.wantsAppId = true;
         },
         "An app id is required"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // An empty function marks the case in which nothing is offered on the bus.
        if (testCase.portal) {
            portal = std::make_unique<FakePortal>(*serviceBus);
            testCase.portal(*portal);
            offerPortal();
        }
        registerHotKey();
        EXPECT_FALSE(hotKey->isBound());
        EXPECT_FALSE(hotKey->problem().isEmpty());
        EXPECT_TRUE(hotKey->problem().contains(QString::fromLatin1(testCase.problem)))
            << hotKey->problem().toStdString();
        hotKey.reset();
        serviceBus->unregisterService(portalService);
        // The path must be free again, or the next case could not register its fake there.
        serviceBus->unregisterObject(portalPath, QDBusConnection::UnregisterTree);
    }
}

TEST_F(Portal, ARefusedBindingLeavesNoHotKey) {
    offerPortal();
    portal->bindingResponse = 1; // the user said no
    registerHotKey();

    EXPECT_FALSE(hotKey->isBound());
    // The fake sends the press despite the refusal, so it is the hot key that must ignore it.
    portal->activate(portal->session, QStringLiteral("toggle-sharing"));
    QTest::qWait(50);
    EXPECT_TRUE(presses.empty());
}

} // namespace
} // namespace echomesh
