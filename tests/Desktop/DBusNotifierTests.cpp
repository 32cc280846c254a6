/*
 * Checks what DBusNotifier sends to the desktop's notification service over a private bus. The
 * fake service records each Notify call and answers with an id, and the tests compare the recorded
 * text, hints and replaced id. A test offers the service first, then requests authorization, and
 * lets the event loop run before it posts, so that the service's capabilities can be known by
 * then.
 */
#include "Desktop/PrivateBus.h"
#include "Platform/Bus/DBusNotifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;

// The desktop's notification service: it shows what it is sent and says whether it reads markup.
class FakeNotificationService final : public QDBusVirtualObject {
  public:
    struct Shown {
        QString application;
        uint replaces;
        QString summary;
        QString body;
        QVariantMap hints;
    };

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("GetCapabilities")) {
            QStringList capabilities{QStringLiteral("body"), QStringLiteral("sound")};
            // The one capability that varies between the tests; it decides whether the body has to
            // be escaped.
            if (readsMarkup) {
                capabilities << QStringLiteral("body-markup");
            }
            connection.send(message.createReply(capabilities));
        } else if (message.member() == QLatin1String("Notify")) {
            const auto arguments = message.arguments();
            // Notify also carries an icon at 2 and actions at 5, which are passed over. The hints
            // arrive as a packed D-Bus argument and need the cast to become a map.
            shown.push_back({arguments.at(0).toString(), arguments.at(1).toUInt(),
                             arguments.at(3).toString(), arguments.at(4).toString(),
                             qdbus_cast<QVariantMap>(arguments.at(6))});
            // The call is recorded before it is answered, so the first id is 40 + 1 = 41 and the
            // second 42.
            connection.send(message.createReply(QVariant::fromValue(uint(40 + shown.size()))));
        } else {
            return false;
        }
        return true;
    }

    bool readsMarkup = true;
    std::vector<Shown> shown;
};

class Notifications : public testing::PrivateBusTest {
  protected:
    void offerService() {
        // Registered ahead of the service name, so that a call to the name finds the object.
        ASSERT_TRUE(serviceBus->registerVirtualObject(
            QStringLiteral("/org/freedesktop/Notifications"), &service));
        ASSERT_TRUE(serviceBus->registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    bool waitForShown(std::size_t count) {
        // Posting does not wait for the service, so the event loop runs until enough calls are
        // recorded, for at most five seconds.
        return QTest::qWaitFor([&] { return service.shown.size() >= count; }, 5000);
    }

    FakeNotificationService service;
};

TEST_F(Notifications, ANameReadsExactlyAsItIsAndTheSameIdentifierReplaces) {
    offerService();
    DBusNotifier notifier(QStringLiteral("Echomesh"), *programBus);
    notifier.requestAuthorization(SystemNotifier::alert | SystemNotifier::sound);
    QTest::qWait(50);

    const SystemNotification left{"Device disconnected", "\"<b>Tom & Jerry</b>\" left the mix.",
                                  true, "echomesh.disconnect"};
    notifier.post(left);
    ASSERT_TRUE(waitForShown(1));
    QTest::qWait(50); // the service's answer, with the id to replace
    notifier.post(left);
    ASSERT_TRUE(waitForShown(2));

    const auto& first = service.shown.at(0);
    EXPECT_EQ(first.application, "Echomesh");
    EXPECT_EQ(first.summary, "Device disconnected");
    // The service reads markup, so the angle brackets and the ampersand are escaped; sent as they
    // are, the name would turn bold instead of showing its tags. The quotes stay as they are.
    EXPECT_EQ(first.body, "\"&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;\" left the mix.");
    EXPECT_EQ(first.hints.value("sound-name"), "message-new-instant");
    // An id of 0 replaces nothing and asks for a new notification.
    EXPECT_EQ(first.replaces, 0U);
    EXPECT_EQ(service.shown.at(1).replaces, 41U); // the first one's id
}

TEST_F(Notifications, AServiceWithoutMarkupGetsThePlainText) {
    service.readsMarkup = false;
    offerService();
    DBusNotifier notifier(QStringLiteral("Echomesh"), *programBus);
    notifier.requestAuthorization(SystemNotifier::alert);
    QTest::qWait(50);

    notifier.post({"Device disconnected", "\"A & B\" left the mix.", false, ""});
    ASSERT_TRUE(waitForShown(1));
    // Without body-markup, entities would be shown literally, so the ampersand goes out unescaped.
    EXPECT_EQ(service.shown.at(0).body, "\"A & B\" left the mix.");
    // Neither the authorization nor the notification asks for sound here, so the hint is left out
    // altogether.
    EXPECT_FALSE(service.shown.at(0).hints.contains("sound-name"));
}

TEST_F(Notifications, WithoutAServiceNothingHappens) {
    DBusNotifier notifier(QStringLiteral("Echomesh"), *programBus);
    notifier.requestAuthorization(SystemNotifier::alert);
    // The fake exists but was never put on the bus, so the calls have no receiver; the notifier
    // has to get through them without one.
    notifier.post({"Device disconnected", "body", true, "id"});
    QTest::qWait(100);
    EXPECT_TRUE(service.shown.empty());
}

} // namespace
} // namespace echomesh
