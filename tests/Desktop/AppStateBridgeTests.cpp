/*
 * Checks the bridge between the app state and the panel on simulated hardware: which properties
 * signal, how rows of the device list change, what the disconnect banner offers and what is
 * stored. The fixture stacks the bridge on a state and an offset measurement, and a test acts
 * through the bridge or on the hardware directly. Much of the work waits in the loop, so checks
 * before and after `runUntilIdle` tell an immediate effect from a finished one.
 */
#include "Panel/AppStateBridge.h"
#include "Services/Simulated/SimulatedRoom.h"
#include "State/AppStateFixture.h"

#include <QAbstractItemModelTester>
#include <QMetaProperty>
#include <QSignalSpy>
#include <map>
#include <memory>
#include <set>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;

// The bridge over a state on simulated hardware, with the list model checked for consistency
// by Qt's own model tester on every change.
class Bridge : public StandardOutputsTest {
  protected:
    // The monitor comes later, in a test of its own.
    void SetUp() override {
        addStandardOutputs(false);
        makeState();
        // Built from the bottom up: the measurement is handed the state, the bridge is handed
        // both, and the tester watches the bridge's model.
        measurement = std::make_unique<OffsetMeasurement>(*state, room, players);
        bridge = std::make_unique<AppStateBridge>(*state, *measurement, manager, defaults, center);
        // In Fatal mode an inconsistency in the model ends the whole test program instead of
        // failing one check.
        tester = std::make_unique<QAbstractItemModelTester>(
            bridge->devices(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void TearDown() override {
        // The reverse order of SetUp, so that nothing outlives what it was built on.
        tester.reset();
        bridge.reset();
        measurement.reset();
        StandardOutputsTest::TearDown();
    }

    // Gives each row as section and uid in the model's order, such as "Wireless/bt", so one
    // comparison checks both grouping and order.
    std::vector<std::string> listed() const {
        std::vector<std::string> rows;
        auto* model = bridge->devices();
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto index = model->index(row);
            rows.push_back(
                model->data(index, DeviceListModel::sectionRole).toString().toStdString() + "/" +
                model->data(index, DeviceListModel::uidRole).toString().toStdString());
        }
        return rows;
    }

    SimulatedRoom room{loop};
    NoMediaPlayers players;
    std::unique_ptr<OffsetMeasurement> measurement;
    std::unique_ptr<AppStateBridge> bridge;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Counts each property's change signal, by the property's name.
class PropertySignals {
  public:
    explicit PropertySignals(QObject* object) {
        const auto* meta = object->metaObject();
        // Starting at the offset leaves out properties of the base classes, such as QObject's
        // objectName.
        for (int at = meta->propertyOffset(); at < meta->propertyCount(); ++at) {
            const auto property = meta->property(at);
            if (property.hasNotifySignal()) {
                // With a spy for each property, two that share one change signal are both reported
                // when it fires.
                spies_.emplace(property.name(),
                               std::make_unique<QSignalSpy>(object, property.notifySignal()));
            }
        }
    }

    // The properties that signalled since the last call, each once however often it did.
    std::set<std::string> take() {
        // The set sorts by name, which is why the expected lists below are alphabetical. Spies are
        // cleared as they are read, so the next call reports new signals alone.
        std::set<std::string> signalled;
        for (auto& [name, spy] : spies_) {
            if (!spy->isEmpty()) {
                signalled.insert(name);
                spy->clear();
            }
        }
        return signalled;
    }

  private:
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies_;
};

TEST_F(Bridge, APropertySignalsWhenItsValueChangedAndOnlyThen) {
    PropertySignals signalled(bridge.get());

    bridge->toggle("usb");
    // One ticked device is not enough to share, so shareSwitchEnabled is missing here and comes
    // with the second.
    EXPECT_THAT(signalled.take(), ElementsAre("selectedUIDs", "toggleSubtitle"));
    bridge->toggle("bt");
    // "2 devices ready to share": the switch can be used now, and Bluetooth beside a wired
    // output brings the sync note.
    EXPECT_THAT(signalled.take(), ElementsAre("latencyHintVisible", "selectedUIDs",
                                              "shareSwitchEnabled", "toggleSubtitle"));
    EXPECT_EQ(bridge->toggleSubtitle(), "2 devices ready to share");

    bridge->setShareAudio(true);
    // Before the loop turns, the request shows as busy and nothing else. Busy signals again in the
    // next batch, when the work is done.
    EXPECT_THAT(signalled.take(), ElementsAre("busy"));
    loop.runUntilIdle();
    EXPECT_THAT(signalled.take(),
                ElementsAre("aggregateActive", "busy", "cardChips", "cardDetail", "cardSyncRows",
                            "defaultDeviceUID", "latencyHintVisible", "shareSwitchOn", "subtitle",
                            "toggleSubtitle"));
    EXPECT_TRUE(bridge->shareSwitchOn());
    EXPECT_EQ(bridge->subtitle(), "Multi-Output active");

    // A volume is the row's business alone; a rescan that finds nothing new changes nothing.
    bridge->setVolume("usb", 0.5F);
    loop.runUntilIdle();
    bridge->refresh();
    loop.runUntilIdle();
    EXPECT_THAT(signalled.take(), ElementsAre());

    // The USB DAC leads the chips as the primary device, although the device list has the wireless
    // section above the wired one.
    const auto chips = bridge->cardChips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0].toMap()["name"].toString(), "USB DAC");
    EXPECT_TRUE(chips[0].toMap()["isPrimary"].toBool());
    // The new device's buffer is 256 frames at 96 kHz: 2.67 ms.
    EXPECT_EQ(bridge->cardDetail().toStdString(), "2 devices \u00b7 96 kHz \u00b7 ~3\u00a0ms");
    const auto syncRows = bridge->cardSyncRows();
    ASSERT_EQ(syncRows.size(), 2);
    EXPECT_EQ(syncRows[1].toMap()["uid"].toString(), "bt");
    EXPECT_EQ(syncRows[1].toMap()["offsetMs"].toUInt(), 0U);

    // An offset is shown in its row, and the mix made anew with it waits that much longer.
    bridge->setSyncOffset("bt", 182.4);
    loop.runUntilIdle();
    // 182.4 is shown as 182. With the 2.67 ms buffer the total rounds to 185, whether counted from
    // 182 (184.67) or from 182.4 (185.07).
    EXPECT_EQ(bridge->cardSyncRows()[1].toMap()["offsetMs"].toUInt(), 182U);
    EXPECT_FALSE(bridge->cardSyncRows()[1].toMap()["pending"].toBool());
    EXPECT_EQ(bridge->cardDetail().toStdString(), "2 devices \u00b7 96 kHz \u00b7 ~185\u00a0ms");

    // One the server does not answer is shown as not in use yet, until it is.
    hardware.failFunction(SimulatedAudioHardware::Function::createAggregateDevice,
                          kAudioHardwareNotRunningError);
    // Making the mix anew needs createAggregateDevice, so its failure keeps the 200 ms out of the
    // running mix while the row already shows them.
    bridge->setSyncOffset("bt", 200);
    loop.runUntilIdle();
    EXPECT_EQ(bridge->cardSyncRows()[1].toMap()["offsetMs"].toUInt(), 200U);
    EXPECT_TRUE(bridge->cardSyncRows()[1].toMap()["pending"].toBool());
    hardware.clearFailures();
    // The reported change is the occasion for another attempt, which now succeeds and takes the
    // pending mark away.
    hardware.reportDeviceListChange();
    loop.runUntilIdle();
    EXPECT_FALSE(bridge->cardSyncRows()[1].toMap()["pending"].toBool());
    signalled.take();

    bridge->setShareAudio(false);
    loop.runUntilIdle();
    EXPECT_FALSE(bridge->shareSwitchOn());
    // The chips describe the running mix, so they go with it although no device was unticked.
    EXPECT_TRUE(bridge->cardChips().isEmpty());
}

TEST_F(Bridge, RowsAreUpdatedInPlaceAndOnlyChangedOnesSignal) {
    EXPECT_THAT(listed(), ElementsAre("Built-In/builtin", "Wireless/bt", "Wired/usb"));
    auto* model = bridge->devices();
    // Together the spies tell an update in place from rows coming and going, and from a reset, on
    // which a view drops what it has built for the model.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);

    bridge->toggle("bt");
    ASSERT_EQ(changed.count(), 1);
    // dataChanged carries the first index, the last index and the roles, so [0][0] gives the row
    // and [0][2] the roles. Row 1 is "bt" in the listing above.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_TRUE(model->data(model->index(1), DeviceListModel::selectedRole).toBool());
    // Of the row, only what the tick changed: the tick and the highlight.
    EXPECT_THAT(changed[0][2].value<QList<int>>(),
                ::testing::UnorderedElementsAre(DeviceListModel::selectedRole,
                                                DeviceListModel::highlightedRole));

    // The monitor joins the wired section behind "usb", as a single insertion.
    addOutput("hdmi", "Monitor", TransportType::hdmi, 48000);
    loop.runUntilIdle();
    EXPECT_THAT(listed(),
                ElementsAre("Built-In/builtin", "Wireless/bt", "Wired/usb", "Wired/hdmi"));
    EXPECT_EQ(inserted.count(), 1);

    hardware.removeDevice(*hardware.deviceWithUID("bt"));
    loop.runUntilIdle();
    EXPECT_THAT(listed(), ElementsAre("Built-In/builtin", "Wired/usb", "Wired/hdmi"));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(reset.count(), 0);

    // A name changed elsewhere shows in its row alone.
    changed.clear();
    // With "bt" gone, "usb" has moved up from row 2 to row 1, where the new name is looked for
    // below.
    hardware.changeDevice(*hardware.deviceWithUID("usb"),
                          [](auto& device) { device.name = "DAC"; });
    hardware.reportDeviceListChange();
    loop.runUntilIdle();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(model->data(model->index(1), DeviceListModel::nameRole).toString(), "DAC");
}

TEST_F(Bridge, TheDisconnectBannersButtonWaitsWhileBusy) {
    // Three devices are shared, so that two are left to rebuild with once the headphones go.
    for (const auto* uid : {"builtin", "usb", "bt"}) {
        bridge->toggle(uid);
    }
    bridge->setShareAudio(true);
    loop.runUntilIdle();
    hardware.removeDevice(*hardware.deviceWithUID("bt"));
    loop.runUntilIdle();
    ASSERT_TRUE(bridge->hasDisconnectEvent());
    // U+2068 and U+2069 isolate the name's writing direction, so that a right-to-left name cannot
    // reorder the quotes and words around it.
    EXPECT_EQ(bridge->disconnectTitle(), "\"\u2068Headphones\u2069\" disconnected");
    EXPECT_EQ(bridge->disconnectPrimaryLabel(), "Rebuild");
    EXPECT_TRUE(bridge->disconnectPrimaryEnabled());

    bridge->rebuildWithoutDisconnected();
    // The button is off as soon as the rebuild is asked for, before the loop has turned, so a
    // second click cannot ask again meanwhile.
    EXPECT_FALSE(bridge->disconnectPrimaryEnabled());
    loop.runUntilIdle();
    EXPECT_FALSE(bridge->hasDisconnectEvent());

    hardware.removeDevice(*hardware.deviceWithUID("usb"));
    loop.runUntilIdle();
    // Dismissing is the other way out of the banner: it clears the event within the call and
    // leaves the mix active.
    bridge->dismissDisconnect();
    EXPECT_FALSE(bridge->hasDisconnectEvent());
    EXPECT_TRUE(bridge->aggregateActive());
}

TEST_F(Bridge, AllowingTheWelcomeIsStored) {
    QSignalSpy welcome(bridge.get(), &AppStateBridge::hasShownWelcomeChanged);
    EXPECT_FALSE(bridge->hasShownWelcome());
    // All of this happens within the call: the property, its one signal and the stored default are
    // checked without turning the loop.
    bridge->allow();
    EXPECT_TRUE(bridge->hasShownWelcome());
    EXPECT_EQ(welcome.count(), 1);
    EXPECT_EQ(defaults.boolValue(DefaultsKeys::welcomeShown), true);
}

} // namespace
} // namespace echomesh
