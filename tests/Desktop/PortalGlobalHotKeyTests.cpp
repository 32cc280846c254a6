#include "Desktop/PrivateBus.h"
#include "Platform/PortalGlobalHotKey.h"
#include "Platform/QtMainLoop.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// The desktop portal's global shortcuts as a desktop offers them: sessions, bindings, and the
// Activated signal when the user presses a bound shortcut.
class FakePortal final : public QDBusVirtualObject {
  public:
    explicit FakePortal(QDBusConnection bus) : bus_(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto member = message.member();
        if (member == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1U))));
        } else if (member == QLatin1String("CreateSession")) {
            const auto options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                          .arg(senderPart(message),
                               options.value(QStringLiteral("session_handle_token")).toString());
            respond(message, connection, 0,
                    {{QStringLiteral("session_handle"), QVariant::fromValue(session)}});
        } else if (member == QLatin1String("BindShortcuts")) {
            const auto list = message.arguments().at(1).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                bound.push_back(
                    id.toStdString() + " " +
                    properties.value(QStringLiteral("preferred_trigger")).toString().toStdString());
            }
            list.endArray();
            respond(message, connection, bindingResponse, {});
        } else if (member == QLatin1String("Close")) {
            closed.push_back(message.path().toStdString());
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

    void activate(const QString& sessionPath, const QString& shortcut) const {
        auto signal =
            QDBusMessage::createSignal(portalPath, shortcutsInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(sessionPath)) << shortcut << qulonglong{0}
               << QVariantMap();
        bus_.send(signal);
    }

    QString session;
    std::vector<std::string> bound;
    std::vector<std::string> closed;
    uint bindingResponse = 0;

  private:
    static QString senderPart(const QDBusMessage& message) {
        return message.service().mid(1).replace(u'.', u'_');
    }

    // Answers with the request's path, then the request's Response signal.
    static void respond(const QDBusMessage& message, const QDBusConnection& connection,
                        uint response, const QVariantMap& results) {
        const auto options = qdbus_cast<QVariantMap>(message.arguments().last());
        const auto request =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(senderPart(message), options.value(QStringLiteral("handle_token")).toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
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
        hotKey.reset();
        PrivateBusTest::TearDown();
    }

    void offerPortal() {
        ASSERT_TRUE(
            serviceBus->registerVirtualObject(portalPath, portal.get(), QDBusConnection::SubPath));
        ASSERT_TRUE(serviceBus->registerService(portalService));
    }

    void registerHotKey() {
        hotKey = std::make_unique<PortalGlobalHotKey>(loop, *programBus);
        hotKey->action = [this] { presses.push_back(++pressCount); };
        hotKey->registerHotKey();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !portal->bound.empty(); }, 5000));
        QTest::qWait(50); // the Response of the binding
    }

    std::unique_ptr<FakePortal> portal;
    QtMainLoop loop;
    std::unique_ptr<PortalGlobalHotKey> hotKey;
    std::vector<int> presses;
    int pressCount = 0;
};

TEST_F(Portal, BindsTheShortcutAndRunsTheActionOncePerActivationInOrder) {
    EXPECT_FALSE(PortalGlobalHotKey::available(*programBus));
    offerPortal();
    EXPECT_TRUE(PortalGlobalHotKey::available(*programBus));

    registerHotKey();
    EXPECT_THAT(portal->bound, ElementsAre("toggle-sharing CTRL+ALT+d"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hotKey->isBound(); }, 5000));

    portal->activate(portal->session, QStringLiteral("toggle-sharing"));
    portal->activate(portal->session, QStringLiteral("something-else"));
    portal->activate(QStringLiteral("/org/freedesktop/portal/desktop/session/x/other"),
                     QStringLiteral("toggle-sharing"));
    portal->activate(portal->session, QStringLiteral("toggle-sharing"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses.size() == 2; }, 5000));
    QTest::qWait(50);
    EXPECT_THAT(presses, ElementsAre(1, 2));

    const auto session = portal->session.toStdString();
    hotKey->unregisterHotKey();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !portal->closed.empty(); }, 5000));
    EXPECT_THAT(portal->closed, ElementsAre(session));
    portal->activate(portal->session, QStringLiteral("toggle-sharing"));
    QTest::qWait(50);
    EXPECT_EQ(presses.size(), 2U);
}

TEST_F(Portal, ARefusedBindingLeavesNoHotKey) {
    offerPortal();
    portal->bindingResponse = 1; // the user said no
    registerHotKey();

    EXPECT_FALSE(hotKey->isBound());
    portal->activate(portal->session, QStringLiteral("toggle-sharing"));
    QTest::qWait(50);
    EXPECT_TRUE(presses.empty());
}

} // namespace
} // namespace echomesh
