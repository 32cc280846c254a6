/*
 * Checks which battery level an output shows and when a low one is announced. The system's level
 * is set through a Bluetooth address, the sound server's on the simulated device itself; the tests
 * change either and read the state's device list or the notifier's record. Server changes reach
 * the state only once the loop has run, while the system's are read right after they are set.
 */
#include "State/AppStateFixture.h"
#include "State/DeviceLookup.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* headsetAddress = "00:1B:66:AA:BB:CC";

// Speakers, and a headset whose sink names its Bluetooth device; the system's levels by hand.
class Batteries : public AppStateTest {
  protected:
    void SetUp() override {
        addOutput("builtin", "Speakers");
        auto headset =
            SimulatedAudioHardware::outputDevice("bt", "WH-1000XM4", TransportType::bluetooth);
        headset.bluetoothAddress = headsetAddress;
        headphones = hardware.addDevice(headset);
    }

    // Passes the battery source that makeState leaves out, and adds no observer, so the journal
    // records no fields here.
    AppState& startWithBatteries() {
        state = std::make_unique<AppState>(
            AppState::Services{manager, loop, defaults, notifier, center, mixRecords, &batteries});
        return *state;
    }

    std::optional<float> levelOf(const std::string& uid) const {
        return firstWithUID(state->devices(), uid)->batteryLevel;
    }

    void setServerLevel(std::optional<float> level) {
        hardware.changeDevice(headphones, [level](auto& device) { device.batteryLevel = level; });
        loop.runUntilIdle();
    }

    MemoryBluetoothBatteries batteries;
    AudioObjectID headphones = 0;
};

TEST_F(Batteries, TheSystemsLevelComesFirstThenTheSoundServersThenNone) {
    startWithBatteries();
    EXPECT_EQ(levelOf("bt"), std::nullopt);

    setServerLevel(70);
    EXPECT_EQ(levelOf("bt"), 70.0F);
    batteries.set(headsetAddress, 85);
    EXPECT_EQ(levelOf("bt"), 85.0F);
    setServerLevel(60); // the system's still stands
    EXPECT_EQ(levelOf("bt"), 85.0F);
    batteries.set(headsetAddress, std::nullopt);
    EXPECT_EQ(levelOf("bt"), 60.0F);
    setServerLevel(std::nullopt);
    EXPECT_EQ(levelOf("bt"), std::nullopt);

    // Only the output on that device: a level for another address reaches no row.
    batteries.set("11:22:33:44:55:66", 40);
    EXPECT_EQ(levelOf("bt"), std::nullopt);
    EXPECT_EQ(levelOf("builtin"), std::nullopt);
}

TEST_F(Batteries, BelowTwentyPercentIsToldOncePerConnection) {
    startWithBatteries();
    // 25 and 20 are not below the limit; 19.9 is, and the text cuts it down to 19%. 12 adds
    // nothing, nor does 8 after the rise to 30: a recovery does not arm the warning again.
    for (const float level : {25.0F, 20.0F, 19.9F, 12.0F, 30.0F, 8.0F}) {
        batteries.set(headsetAddress, level);
    }
    ASSERT_EQ(notifier.posted.size(), 1U);
    EXPECT_EQ(notifier.posted[0],
              (SystemNotification{"Echomesh \u2014 Battery Low",
                                  "\"\u2068WH-1000XM4\u2069\" has 19% of its battery left.", false,
                                  "battery-bt"}));

    // Gone and back: a new connection, told again.
    hardware.removeDevice(headphones);
    // The state must see the device gone before it returns. The system's level is still 8, so the
    // return alone brings the second warning.
    loop.runUntilIdle();
    auto headset =
        SimulatedAudioHardware::outputDevice("bt", "WH-1000XM4", TransportType::bluetooth);
    headset.bluetoothAddress = headsetAddress;
    hardware.addDevice(headset);
    loop.runUntilIdle();
    EXPECT_EQ(notifier.posted.size(), 2U);
}

TEST_F(Batteries, WithoutASystemSourceOnlyTheSoundServersLevelShows) {
    // This state has no system source, yet the server's 15 is below 20 and still warns.
    auto& appState = makeState();
    hardware.changeDevice(headphones, [](auto& device) { device.batteryLevel = 15.0F; });
    loop.runUntilIdle();
    EXPECT_EQ(firstWithUID(appState.devices(), "bt")->batteryLevel, 15.0F);
    EXPECT_EQ(notifier.posted.size(), 1U);
}

} // namespace
} // namespace echomesh
