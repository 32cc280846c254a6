// A headset's battery as BlueZ reports it, on a bus of the test's own standing in for the
// system bus, with python3-dbusmock's BlueZ; the headset is a null sink that names its
// Bluetooth device, as the sound server's Bluetooth sinks do.

#include "Desktop/PrivateBus.h"
#include "Platform/Bus/BluezBatteries.h"
#include "Platform/Loop/QtMainLoop.h"
#include "Runtime/DefaultsStore.h"
#include "Runtime/MixRecordStore.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/SystemNotifier.h"
#include "Services/AudioDeviceManager.h"
#include "Services/PulseAudio/PulseAudioHardware.h"
#include "State/AppState.h"
#include "State/DeviceLookup.h"
#include "Support/PrivateSoundServer.h"

#include <QDBusConnectionInterface>

namespace echomesh::testing {
namespace {

// BlueZ's path for the device added in SetUp: its address 00:1B:66:AA:BB:CC with underscores for
// colons, below the adapter hci0. The two must be changed together.
const QString headsetPath = QStringLiteral("/org/bluez/hci0/dev_00_1B_66_AA_BB_CC");

// Joins two sources in one AppState: sinks from a private sound server, through PulseAudioHardware
// and AudioDeviceManager, and battery levels from the mock, through BluezBatteries. The tests
// change the mock and watch the device rows and the posted notifications.
class BluetoothBattery : public PrivateBusTest {
  protected:
    void SetUp() override {
        PrivateBusTest::SetUp();
        // The bus's socket, given both to the mock's environment and to each gdbus call, so that
        // they meet on the same bus.
        address = QStringLiteral("unix:path=%1/bus").arg(folder.path());
        auto environment = QProcessEnvironment::systemEnvironment();
        // BlueZ's template asks for the system bus: ours stands in for it.
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        bluez.setProcessEnvironment(environment);
        bluez.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bluez.start(QStringLiteral("/usr/bin/python3"), {"-m", "dbusmock", "--template", "bluez5"});
        // The process starts in the background; calls to org.bluez would fail until it owns that
        // name.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return serviceBus->interface()
                    ->isServiceRegistered(QStringLiteral("org.bluez"))
                    .value();
            },
            10000));
        // The adapter comes first, since the device is added below it by name.
        mock("/", "org.bluez.Mock.AddAdapter", {"hci0", "my-computer"});
        mock("/", "org.bluez.Mock.AddDevice", {"hci0", "00:1B:66:AA:BB:CC", "WH-1000XM4"});

        server = std::make_unique<PrivateSoundServer>(PrivateSoundServer::Kind::pulseAudio);
        for (const auto& sink : PrivateSoundServer::standardSinks()) {
            server->addSink(sink);
        }
        hardware = std::make_unique<PulseAudioHardware>(PulseAudioHardware::Options{
            server->address(), std::chrono::milliseconds(1000), std::chrono::milliseconds(100)});
        // The manager is built on hardware that is already connected.
        ASSERT_TRUE(hardware->waitUntilConnected(std::chrono::seconds(10)));
        manager = std::make_unique<AudioDeviceManager>(*hardware, loop);
        batteries = std::make_unique<BluezBatteries>(*programBus);
        // The fixture keeps ownership of the services and AppState merely uses them, batteries
        // through a plain pointer, so they must outlive it.
        state = std::make_unique<AppState>(AppState::Services{*manager, loop, defaults, notifier,
                                                              center, records, batteries.get()});
    }

    void TearDown() override {
        // Users go before what they use: the state first, then its services, then the sound
        // server, the mock and last the bus.
        state.reset();
        batteries.reset();
        manager.reset();
        hardware.reset();
        server.reset();
        bluez.terminate();
        bluez.waitForFinished();
        PrivateBusTest::TearDown();
    }

    // Calls the mock with its arguments in GVariant's text form.
    void mock(const QString& path, const QString& method, const QStringList& arguments) {
        // Waiting for gdbus blocks without running the event loop, so signals caused by the call
        // are handled in a later qWaitFor.
        QProcess gdbus;
        gdbus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        gdbus.start(QStringLiteral("gdbus"),
                    QStringList{"call", "--address", address, "--dest", "org.bluez",
                                "--object-path", path, "--method", method} +
                        arguments);
        ASSERT_TRUE(gdbus.waitForFinished(10000));
        // A call that D-Bus answers with an error makes gdbus exit with a status other than 0. The
        // assertion leaves just this helper; the test is marked as failed but its caller goes on.
        ASSERT_EQ(gdbus.exitCode(), 0) << qPrintable(method);
    }

    // A missing device and a device without a battery both give nullopt, so the tests first wait
    // for the headset's row.
    std::optional<float> levelOf(const std::string& uid) const {
        const auto* device = firstWithUID(state->devices(), uid);
        return device != nullptr ? device->batteryLevel : std::nullopt;
    }

    // The headset's battery service appears, at 85 %.
    void addBatteryService() {
        // Puts the property on the mock's device, where the later Set calls find it. The signal
        // below then announces the interface to listeners, with the same value of 85.
        mock(headsetPath, "org.freedesktop.DBus.Mock.AddProperty",
             {"org.bluez.Battery1", "Percentage", "<byte 85>"});
        mock("/", "org.freedesktop.DBus.Mock.EmitSignal",
             {"org.freedesktop.DBus.ObjectManager", "InterfacesAdded", "oa{sa{sv}}",
              "[<objectpath '" + headsetPath +
                  "'>, <{'org.bluez.Battery1': {'Percentage': <byte 85>}}>]"});
        ASSERT_TRUE(levelBecomes(85.0F));
    }

    // Returns as soon as the level matches, or false after ten seconds; nullopt waits for the
    // level to go.
    bool levelBecomes(std::optional<float> level) {
        return QTest::qWaitFor([&] { return levelOf(headphones) == level; }, 10000);
    }

    // The sink's name doubles as the device's uid.
    const std::string headphones = PrivateSoundServer::standardSinks().at(2).name;
    QString address;
    QProcess bluez;
    std::unique_ptr<PrivateSoundServer> server;
    QtMainLoop loop;
    std::unique_ptr<PulseAudioHardware> hardware;
    std::unique_ptr<AudioDeviceManager> manager;
    std::unique_ptr<BluezBatteries> batteries;
    MemoryDefaultsStore defaults;
    RecordingSystemNotifier notifier;
    NotificationCenter center;
    MemoryMixRecordStore records;
    // Declared last and so destroyed first, before the loop, stores and notifier that it was
    // given.
    std::unique_ptr<AppState> state;
};

TEST_F(BluetoothBattery, ShowsOnItsHeadsetsRowFollowsBlueZAndSaysOnceWhenLow) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstWithUID(state->devices(), headphones); }));
    EXPECT_EQ(levelOf(headphones), std::nullopt); // a device without a battery service

    addBatteryService();
    // The level must land on the headset's row alone, not on the other sinks.
    for (const auto& device : state->devices()) {
        if (device.uid != headphones) {
            EXPECT_EQ(device.batteryLevel, std::nullopt) << device.uid;
        }
    }
    EXPECT_TRUE(notifier.posted.empty());

    // Running low: told once, however it falls further.
    for (const auto* level : {"<byte 12>", "<byte 9>"}) {
        mock(headsetPath, "org.freedesktop.DBus.Properties.Set",
             {"org.bluez.Battery1", "Percentage", level});
    }
    ASSERT_TRUE(levelBecomes(9.0F));
    ASSERT_EQ(notifier.posted.size(), 1U);
    // The text keeps the 12 of the first low reading. The marks around the name isolate its
    // writing direction from the rest of the sentence.
    EXPECT_EQ(notifier.posted[0].body, "\"\u2068Headphones\u2069\" has 12% of its battery left.");

    // The service goes: no level, and no error.
    mock("/", "org.freedesktop.DBus.Mock.EmitSignal",
         {"org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", "oas",
          "[<objectpath '" + headsetPath + "'>, <['org.bluez.Battery1']>]"});
    EXPECT_TRUE(levelBecomes(std::nullopt));
    EXPECT_EQ(notifier.posted.size(), 1U);
}

TEST_F(BluetoothBattery, WhenBluetoothdGoesTheLevelGoesWithoutAnError) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstWithUID(state->devices(), headphones); }));
    addBatteryService();
    // No InterfacesRemoved is sent by the test this time: the level has to go because the service
    // has left the bus.
    bluez.terminate();
    ASSERT_TRUE(bluez.waitForFinished());
    EXPECT_TRUE(levelBecomes(std::nullopt));
    // 85 was never low, so a notification here could come just from the loss of the service.
    EXPECT_TRUE(notifier.posted.empty());
}

} // namespace
} // namespace echomesh::testing
