/*
 * Checks that the desktop's light or dark preference reaches the shared DesktopAppearance through
 * the settings portal on D-Bus. FakeSettings answers on the service's connection of a private bus,
 * and the AppearancePortal under test uses the program's. A test sets the scheme and offers the
 * service before it starts the portal; later changes arrive as signals.
 */
#include "Desktop/PrivateBus.h"
#include "Panel/DesktopAppearance.h"
#include "Platform/Portal/AppearancePortal.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>

namespace echomesh {
namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The portal's Settings as desktops offer them: a newer one with ReadOne, an older one with
// Read only, whose answer is wrapped in one variant more.
class FakeSettings final : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto arguments = message.arguments();
        const bool ours = arguments.size() == 2 &&
                          arguments.at(0).toString() == "org.freedesktop.appearance" &&
                          arguments.at(1).toString() == "color-scheme";
        if (message.member() == QLatin1String("ReadOne") && hasReadOne) {
            connection.send(ours ? message.createReply(QVariant::fromValue(QDBusVariant(scheme)))
                                 : message.createErrorReply(QDBusError::InvalidArgs, "unknown"));
        } else if (message.member() == QLatin1String("Read") && ours) {
            // The answer is a variant holding a variant holding the number, so a reader has to
            // unwrap one level more than for ReadOne.
            const QDBusVariant inner(scheme);
            connection.send(
                message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        } else {
            // Leaves the call unhandled, so the caller gets an error. ReadOne ends here when
            // `hasReadOne` is false, as on a desktop that lacks the method.
            return false;
        }
        return true;
    }

    bool hasReadOne = true;
    // 1 asks for dark, 2 for light, and 0 states no preference.
    uint scheme = 0;
};

class Appearance : public testing::PrivateBusTest {
  protected:
    void TearDown() override {
        // The appearance is one instance shared by the whole program. The portal goes first, so
        // that it cannot set a scheme again after the reset, and the next test starts from the
        // palette.
        portal.reset();
        DesktopAppearance::instance().setColorScheme(std::nullopt);
        PrivateBusTest::TearDown();
    }

    void offer() {
        // The object is in place before the name is taken, so whoever finds the service also finds
        // its settings.
        ASSERT_TRUE(serviceBus->registerVirtualObject(portalPath, &settings));
        ASSERT_TRUE(serviceBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    void start() { portal = std::make_unique<AppearancePortal>(*programBus, appearance); }

    void change(const QString& group, const QString& key, uint value) const {
        // Sends the signal alone and leaves `settings.scheme` as it was, so the new value can come
        // from nowhere but the signal.
        auto signal = QDBusMessage::createSignal(portalPath, settingsInterface,
                                                 QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        serviceBus->send(signal);
    }

    bool becomes(bool dark) {
        // Answers and signals cross the bus, so this runs the event loop until the value matches,
        // for at most five seconds.
        return QTest::qWaitFor([&] { return appearance.dark() == dark; }, 5000);
    }

    DesktopAppearance& appearance = DesktopAppearance::instance();
    FakeSettings settings;
    std::unique_ptr<AppearancePortal> portal;
};

TEST_F(Appearance, FollowsTheDesktopsPreferenceLive) {
    settings.scheme = 1;
    offer();
    start();
    EXPECT_TRUE(becomes(true));

    change("org.freedesktop.appearance", "accent-color", 2); // another setting: nothing
    change("org.freedesktop.appearance", "color-scheme", 2);
    EXPECT_TRUE(becomes(false));
    change("org.freedesktop.appearance", "color-scheme", 1);
    EXPECT_TRUE(becomes(true));
    // No preference: the palette, a light one here, decides.
    change("org.freedesktop.appearance", "color-scheme", 0);
    EXPECT_TRUE(becomes(false));
}

TEST_F(Appearance, AnOlderPortalIsReadThroughRead) {
    settings.hasReadOne = false;
    settings.scheme = 1;
    offer();
    start();
    EXPECT_TRUE(becomes(true));
}

TEST_F(Appearance, WithoutAPortalThePaletteDecides) {
    start();
    // `becomes(false)` would hold at once here, so the test lets time pass before it looks.
    QTest::qWait(100); // the question goes unanswered
    EXPECT_FALSE(appearance.dark());
}

} // namespace
} // namespace echomesh
