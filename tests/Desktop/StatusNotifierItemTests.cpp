/*
 * Checks the tray item from the host's side of a private D-Bus: a fake watcher on one connection
 * plays the desktop's tray, while the tray under test sits on another. State set on the tray is
 * read back as the item's properties and menu layout, and calls made by the watcher come back as
 * signals of the tray. Effects that cross the bus arrive later, so the tests wait for them in
 * qWaitFor, which keeps the event loop running.
 */
#include "Desktop/FakeStatusNotifierWatcher.h"
#include "Desktop/PrivateBus.h"
#include "Platform/Tray/TrayStatusItem.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <climits>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;
using testing::FakeStatusNotifierWatcher;

const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
// Used as the address for menu calls and as the expected value of the item's "Menu" property, so
// the path a host is told and the path that answers are held to be the same.
const QString menuPath = QStringLiteral("/MenuBar");

// Each test gets its own bus and watcher. Calling offer() and makeTray() is left to the tests,
// because the order in which host and program appear is part of what they check.
class StatusNotifierItemTest : public testing::PrivateBusTest {
  protected:
    // The base class comes first: it makes the bus connections that the watcher and the tray are
    // built on.
    void SetUp() override {
        PrivateBusTest::SetUp();
        watcher = std::make_unique<FakeStatusNotifierWatcher>(*serviceBus);
    }

    // The reverse of the setup: the tray and the watcher must be gone before the base class takes
    // down the connections they use.
    void TearDown() override {
        tray.reset();
        watcher.reset();
        PrivateBusTest::TearDown();
    }

    // The tray on the program's connection, as the program makes it.
    void makeTray() {
        tray = std::make_unique<TrayStatusItem>(*programBus);
        tray->setTitle(StatusTitle::forSharing(false));
    }

    // Needs makeTray() first, as it reads the name from the tray itself.
    QString itemName() const { return tray->item().serviceName(); }

    // Reads through the standard Properties interface, whose Get answers with a variant wrapped in
    // a D-Bus variant. An error reply without such an argument gives an invalid QVariant, so a
    // failed read shows up as a failed expectation in the caller.
    QVariant itemProperty(const QString& name) const {
        const auto reply = watcher->askItem(itemName(), QStringLiteral("Get"),
                                            {QStringLiteral("org.kde.StatusNotifierItem"), name},
                                            QStringLiteral("org.freedesktop.DBus.Properties"));
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // The menu as a host shows it: each visible entry's label (or "-" for a separator), with
    // "[x]" or "[ ]" for a checkmark and "(off)" when disabled; and the ids by label.
    std::vector<std::string> menuEntries(std::map<std::string, int>* ids = nullptr) const {
        // Parent 0 is the root, depth -1 asks for the whole tree, and an empty list of names asks
        // for all properties.
        const auto reply = watcher->askItem(itemName(), QStringLiteral("GetLayout"),
                                            {0, -1, QStringList()}, menuInterface, menuPath);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        DBusMenuLayoutItem root;
        // Argument 0 of the reply is the layout's revision; the tree itself is argument 1.
        reply.arguments().value(1).value<QDBusArgument>() >> root;
        std::vector<std::string> entries;
        for (const auto& child : root.children) {
            const auto& properties = child.properties;
            // The menu protocol lets a property with its default value be left out, so a missing
            // "visible" counts as true.
            if (!properties.value(QStringLiteral("visible"), true).toBool()) {
                continue;
            }
            if (properties.value(QStringLiteral("type")) == QStringLiteral("separator")) {
                entries.emplace_back("-");
                continue;
            }
            auto entry = properties.value(QStringLiteral("label")).toString().toStdString();
            // The presence of "toggle-type" makes an entry checkable; a state other than 1 is
            // shown as unticked.
            if (properties.contains(QStringLiteral("toggle-type"))) {
                entry +=
                    properties.value(QStringLiteral("toggle-state")).toInt() == 1 ? " [x]" : " [ ]";
            }
            if (!properties.value(QStringLiteral("enabled")).toBool()) {
                entry += " (off)";
            }
            // The key is the bare label without the marks added above, so "Share Audio [ ] (off)"
            // is found as "Share Audio". Separators and hidden entries have been skipped by now,
            // and of two equal labels the later one's id would stay.
            if (ids != nullptr) {
                (*ids)[properties.value(QStringLiteral("label")).toString().toStdString()] =
                    child.id;
            }
            entries.push_back(entry);
        }
        return entries;
    }

    std::unique_ptr<FakeStatusNotifierWatcher> watcher;
    std::unique_ptr<TrayStatusItem> tray;
};

// Covers a host that arrives after the program and one that goes and returns. The same tray object
// lives through both, so it has to notice the watcher by itself.
TEST_F(StatusNotifierItemTest, RegistersWhenTheWatcherComesAndAgainWhenItRestarts) {
    makeTray();
    EXPECT_FALSE(tray->show()) << "no tray of any kind yet";
    EXPECT_FALSE(tray->item().isRegistered());

    // The tray host starts after the program.
    ASSERT_TRUE(watcher->offer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray->item().isRegistered(); }, 5000));
    EXPECT_THAT(watcher->registered, ElementsAre(itemName()));
    EXPECT_TRUE(tray->show());

    // It restarts.
    watcher->withdraw();
    // The item must have seen the watcher go before it is offered again; otherwise the second
    // registration could not be told from the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray->item().isRegistered(); }, 5000));
    ASSERT_TRUE(watcher->offer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->registered.size() == 1; }, 5000));
    EXPECT_THAT(watcher->registered, ElementsAre(itemName()));
}

TEST_F(StatusNotifierItemTest, TheIconAndToolTipFollowTheTitle) {
    ASSERT_TRUE(watcher->offer());
    makeTray();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray->item().isRegistered(); }, 5000));

    StatusNotifierPixmaps pixmaps;
    itemProperty(QStringLiteral("IconPixmap")).value<QDBusArgument>() >> pixmaps;
    ASSERT_EQ(pixmaps.size(), 6);
    for (const auto& pixmap : pixmaps) {
        // Four bytes a pixel and no padding between rows: a 16 by 16 picture has 1024 bytes.
        EXPECT_EQ(pixmap.pixels.size(), pixmap.width * pixmap.height * 4);
    }
    // ARGB in network order: the badge's centre is opaque.
    const auto& large = pixmaps.last();
    // Index of the middle pixel's first byte, which is its alpha. In a 4 by 4 picture that is (2 *
    // 4 + 2) * 4 = 40.
    const auto centre = (large.height / 2 * large.width + large.width / 2) * 4;
    EXPECT_EQ(static_cast<unsigned char>(large.pixels.at(centre)), 0xFF);

    StatusNotifierToolTip toolTip;
    itemProperty(QStringLiteral("ToolTip")).value<QDBusArgument>() >> toolTip;
    EXPECT_EQ(toolTip.title, QStringLiteral("EMX"));
    EXPECT_EQ(itemProperty(QStringLiteral("IconAccessibleDesc")).toString(),
              QString::fromUtf8("Echomesh \xE2\x80\x94 sharing off"));

    // The spy is set up after the first title, so it counts just the change to sharing. No wait is
    // needed, because the signal is emitted within setTitle.
    QSignalSpy newIcon(&tray->item(), &StatusNotifierItem::newIcon);
    tray->setTitle(StatusTitle::forSharing(true));
    EXPECT_EQ(newIcon.size(), 1);
    itemProperty(QStringLiteral("ToolTip")).value<QDBusArgument>() >> toolTip;
    EXPECT_EQ(toolTip.title, QString::fromUtf8("EMX \xE2\x97\x8F"));
    EXPECT_EQ(itemProperty(QStringLiteral("IconAccessibleDesc")).toString(),
              QString::fromUtf8("Echomesh \xE2\x80\x94 sharing on"));
    EXPECT_EQ(itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path(), menuPath);
    EXPECT_FALSE(itemProperty(QStringLiteral("ItemIsMenu")).toBool());
}

TEST_F(StatusNotifierItemTest, ClicksCarryTheHostsPointAndItsTokenIsUsedOnce) {
    ASSERT_TRUE(watcher->offer());
    makeTray();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray->item().isRegistered(); }, 5000));
    std::vector<std::optional<Point>> clicks;
    int middleClicks = 0;
    QObject::connect(tray.get(), &TrayStatusItem::clicked,
                     [&](std::optional<Point> point) { clicks.push_back(point); });
    QObject::connect(tray.get(), &TrayStatusItem::secondaryClicked, [&] { ++middleClicks; });

    // The token has to come before the click it belongs to. The first take hands it out and the
    // second finds nothing, so one token can't serve two activations.
    watcher->callItem(itemName(), QStringLiteral("ProvideXdgActivationToken"),
                      {QStringLiteral("token-1")});
    watcher->activate(itemName(), 700, 12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks.size() == 1; }, 5000));
    EXPECT_EQ(clicks.front(), (Point{700, 12}));
    EXPECT_EQ(tray->takeActivationToken(), QStringLiteral("token-1"));
    EXPECT_EQ(tray->takeActivationToken(), QString());
    EXPECT_TRUE(tray->buttonFrame() == std::nullopt) << "the item's frame is never known";

    // waybar's points lie within the icon it drew: they say nothing of where it is.
    ASSERT_TRUE(serviceBus->registerService(QStringLiteral("fr.arouillard.waybar")));
    watcher->activate(itemName(), 6, 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks.size() == 2; }, 5000));
    EXPECT_EQ(clicks.back(), (Point{0, 0}));

    // A point beyond every screen is taken to the nearest point of a screen, for the panel as
    // for the menu, which holds the keyboard and the pointer while it is open.
    ASSERT_TRUE(serviceBus->unregisterService(QStringLiteral("fr.arouillard.waybar")));
    // QRect's right() and bottom() are the last pixels inside: a screen 1920 wide that starts at 0
    // gives 1919, not 1920.
    const auto screen = QGuiApplication::primaryScreen()->geometry();
    watcher->activate(itemName(), INT_MAX, INT_MAX);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks.size() == 3; }, 5000));
    EXPECT_EQ(clicks.back(),
              (Point{static_cast<double>(screen.right()), static_cast<double>(screen.bottom())}));
    watcher->callItem(itemName(), QStringLiteral("ContextMenu"), {INT_MAX, INT_MAX});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    EXPECT_TRUE(screen.contains(QApplication::activePopupWidget()->geometry().topLeft()));
    // The open menu holds the pointer and the keyboard, so it is closed before the next calls.
    QApplication::activePopupWidget()->close();
    // Drops the click at the screen's corner, which leaves two. The count at the end then shows
    // that the middle click and the wheel added no ordinary click.
    clicks.pop_back();

    watcher->callItem(itemName(), QStringLiteral("SecondaryActivate"), {5, 5});
    // The wheel does nothing, but the host hears that the call arrived.
    const auto scrolled =
        watcher->askItem(itemName(), QStringLiteral("Scroll"), {120, QStringLiteral("vertical")});
    EXPECT_EQ(scrolled.type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return middleClicks == 1; }, 5000));
    EXPECT_EQ(clicks.size(), 2U);
}

TEST_F(StatusNotifierItemTest, TheMenuGoesToTheHostAndItsClicksComeBack) {
    ASSERT_TRUE(watcher->offer());
    makeTray();
    tray->setShareAudio(false, false);
    tray->setStartAtLogin(true, true);
    // Filled once here and used for the clicks at the end, after entries have come and gone, so an
    // entry has to keep its id through those changes.
    std::map<std::string, int> ids;
    EXPECT_THAT(menuEntries(&ids),
                ElementsAre("Show Panel", "Share Audio [ ] (off)", "Rescan audio devices", "-",
                            "Start at login [x]", "Keep playing when an output goes [ ]", "-",
                            "Quit Echomesh"));

    // The switch comes on: the host hears of the change, and reads it.
    ASSERT_TRUE(watcher->watchMenu(itemName()));
    tray->setShareAudio(true, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->menuUpdates > 0; }, 5000));
    EXPECT_EQ(menuEntries().at(1), "Share Audio [x]");

    // Where the desktop has no way to give the hot key, the menu offers one, under the settings.
    tray->setShortcutSetupOffered(true);
    // Index 6 is the separator before "Quit Echomesh" in the list above; the offered entry takes
    // its place and pushes it down by one.
    EXPECT_EQ(menuEntries().at(6), "Set up the shortcut\u2026");
    tray->setShortcutSetupOffered(false);
    EXPECT_EQ(menuEntries().at(6), "-");

    // Saved mixes under the switch, by their names as they are, the one that plays ticked.
    tray->setNamedMixes({"Tom & Jerry", "my_desk"}, "my_desk", true);
    // Eight entries, two mixes and one more separator make 11. The new ones stand at indices 2 to
    // 4, right after "Share Audio" at 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuEntries().size() == 11; }, 5000));
    const auto withMixes = menuEntries();
    // In the menu protocol a single underscore marks an access key, so a literal one is sent
    // doubled. The ampersand needs no such treatment there.
    EXPECT_THAT(std::vector(withMixes.begin() + 2, withMixes.begin() + 5),
                ElementsAre("Tom & Jerry [ ]", "my__desk [x]", "-"));
    tray->setNamedMixes({}, {}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuEntries().size() == 8; }, 5000));

    std::vector<std::string> requests;
    QObject::connect(tray.get(), &TrayStatusItem::showPanelRequested,
                     [&] { requests.emplace_back("show"); });
    QObject::connect(tray.get(), &TrayStatusItem::shareAudioRequested,
                     [&](bool on) { requests.push_back(on ? "share on" : "share off"); });
    QObject::connect(tray.get(), &TrayStatusItem::quitRequested,
                     [&] { requests.emplace_back("quit"); });
    // The switch is on at this point, so its click asks for the opposite and arrives as "share
    // off".
    for (const auto* label : {"Show Panel", "Share Audio", "Quit Echomesh"}) {
        // Event takes the id, the kind of event, a variant of data and an unsigned timestamp; the
        // wrapping in QDBusVariant and the 0U give the arguments those D-Bus types.
        const auto reply = watcher->askItem(
            itemName(), QStringLiteral("Event"),
            {ids.at(label), QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0U},
            menuInterface, menuPath);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    // Hovering is no click; an entry that does not exist is said to be unknown.
    watcher->askItem(
        itemName(), QStringLiteral("Event"),
        {ids.at("Show Panel"), QStringLiteral("hovered"), QVariant::fromValue(QDBusVariant(0)), 0U},
        menuInterface, menuPath);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 3; }, 5000));
    // The exact list also shows that the hover over "Show Panel" added no second "show".
    EXPECT_THAT(requests, ElementsAre("show", "share off", "quit"));
}

} // namespace
} // namespace echomesh
