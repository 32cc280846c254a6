#include "State/AppStateFixture.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The sound server going away and coming back, the default output changed elsewhere, and a
// mix removed by another program.
// Restarts are followed on the virtual clock with runPending(): running until idle would
// jump over the wait for the server's devices.
class ServerChanges : public ThreeOutputsTest {
  protected:
    std::vector<std::string> members() const { return state->aggregate()->deviceUIDs; }
};

TEST_F(ServerChanges, SharingSurvivesARestartOfTheServer) {
    auto& appState = makeState();
    appState.setVolume("bt", 0.25F);
    fusedState({"bt", "usb"});
    const auto before = *appState.aggregate();
    const auto mixUID = appState.defaultDeviceUID();

    hardware.setServerReachable(false);
    loop.runPending();
    EXPECT_FALSE(appState.soundServerReachable());
    EXPECT_EQ(appState.aggregate(), std::nullopt);
    EXPECT_EQ(appState.disconnectEvent(), std::nullopt);
    EXPECT_THAT(notifier.posted, IsEmpty());
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("bt", "usb"));
    EXPECT_EQ(appState.defaultDeviceUID(), mixUID); // unknown while away, so unchanged
    EXPECT_EQ(stateChangedPosts, 1);

    // Back, with a default of the server's own choosing: the mix is made again.
    hardware.clearCalls();
    hardware.setServerReachable(true);
    loop.runPending();
    EXPECT_TRUE(appState.soundServerReachable());
    EXPECT_TRUE(appState.busy());
    loop.advance(AppState::fuseWait);
    ASSERT_TRUE(appState.aggregate());
    EXPECT_FALSE(appState.busy());
    EXPECT_EQ(appState.errorMessage(), std::nullopt);
    EXPECT_EQ(members(), before.deviceUIDs);
    EXPECT_EQ(appState.aggregate()->primaryUID, "usb");
    EXPECT_EQ(appState.aggregate()->originalDefaultUID, "builtin");
    EXPECT_NE(appState.aggregate()->multiOutputDeviceID, before.multiOutputDeviceID);
    EXPECT_EQ(hardware.defaultOutput(), appState.aggregate()->multiOutputDeviceID);
    EXPECT_EQ(appState.defaultDeviceUID(),
              hardware.device(appState.aggregate()->multiOutputDeviceID)->uid);
    EXPECT_EQ(hardware.device(*hardware.deviceWithUID("bt"))->volumes.at(0).scalar, 0.25F);
    EXPECT_EQ(stateChangedPosts, 2);

    // A later reset still gives the default back to the device of before sharing.
    appState.reset();
    loop.runUntilIdle();
    EXPECT_EQ(hardware.defaultOutput(), speakers);
}

TEST_F(ServerChanges, MembersThatComeBackLateAreWaitedForWithinTheWindow) {
    auto& appState = fusedState({"bt", "usb"});
    hardware.setServerReachable(false);
    const auto bt = *hardware.deviceWithUID("bt");
    hardware.removeDevice(bt);
    hardware.setServerReachable(true);
    loop.runPending();

    // One member back is not a mix: wait, keep the tick of the one still missing.
    EXPECT_EQ(appState.aggregate(), std::nullopt);
    EXPECT_FALSE(appState.busy());
    EXPECT_THAT(hardware.calls(Function::createAggregateDevice), IsEmpty());
    loop.advance(10s);
    addOutput("bt", "Headphones", TransportType::bluetooth, 48000);
    loop.runPending();
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("bt", "usb"));
    loop.advance(AppState::fuseWait);
    ASSERT_TRUE(appState.aggregate());
    EXPECT_THAT(members(), ElementsAre("usb", "bt"));
}

TEST_F(ServerChanges, AMixWhoseMembersDoNotComeBackInTimeIsGivenUp) {
    auto& appState = fusedState({"bt", "usb"});
    hardware.setServerReachable(false);
    hardware.removeDevice(*hardware.deviceWithUID("bt"));
    hardware.setServerReachable(true);
    hardware.makeDefaultOutput(*hardware.deviceWithUID("usb"));
    loop.runPending();
    hardware.clearCalls();

    loop.advance(AppState::serverReturnWait);
    EXPECT_EQ(appState.aggregate(), std::nullopt);
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("usb"));
    // Sharing has ended: the default output goes back to where it was before.
    EXPECT_THAT(audioChanges(), ElementsAre("default builtin"));
    addOutput("bt", "Headphones", TransportType::bluetooth, 48000);
    loop.runPending();
    EXPECT_THAT(hardware.calls(Function::createAggregateDevice), IsEmpty());
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("usb"));
}

TEST_F(ServerChanges, WhatTheUserDoesInTheWindowWinsOverWhatIsRemembered) {
    // Sharing switched on by hand while the lost mix still waits for its members: the lost
    // one is not made again on top.
    auto& appState = fusedState({"bt", "usb"});
    hardware.setServerReachable(false);
    hardware.removeDevice(*hardware.deviceWithUID("bt"));
    hardware.setServerReachable(true);
    loop.runPending();
    appState.toggle("builtin");
    appState.fuse();
    loop.advance(AppState::fuseWait);
    ASSERT_TRUE(appState.aggregate());
    EXPECT_THAT(members(), ElementsAre("usb", "builtin"));
    addOutput("bt", "Headphones", TransportType::bluetooth, 48000);
    loop.runPending();
    EXPECT_THAT(hardware.calls(Function::createAggregateDevice).size(), 1U);
    EXPECT_THAT(members(), ElementsAre("usb", "builtin"));

    // Switching off clears the selection, the remembered ticks too.
    appState.reset();
    loop.advance(AppState::resetWait);
    EXPECT_THAT(appState.selectedUIDs(), IsEmpty());
    appState.refresh();
    EXPECT_THAT(appState.selectedUIDs(), IsEmpty());
}

TEST_F(ServerChanges, TheSelectionSurvivesAnOutageWithoutSharing) {
    auto& appState = makeState();
    select({"bt", "usb"});
    hardware.setServerReachable(false);
    loop.runPending();
    EXPECT_THAT(appState.devices(), IsEmpty());
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("bt", "usb"));
    EXPECT_EQ(appState.defaultDeviceUID(), "builtin");

    // Unticking during the outage sticks; the other tick comes back with its device.
    appState.toggle("usb");
    hardware.setServerReachable(true);
    loop.runPending();
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("bt"));
    EXPECT_EQ(appState.connectedSelected().size(), 1U);
}

TEST_F(ServerChanges, TickedSpeakersInOtherRoomsKeepTheirTicksWhileTheyJoinAfterTheStart) {
    defaults.setStringArray(DefaultsKeys::selectedUIDs,
                            {"bt", "snapcast:kitchen", "snapcast:living", "snapcast:attic"});
    auto& appState = makeState();
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("bt"));

    // The Snapcast server lists its players a moment later.
    hardware.addDevice(SimulatedAudioHardware::outputDevice("snapcast:kitchen", "Kitchen",
                                                            TransportType::unknown));
    hardware.addDevice(SimulatedAudioHardware::outputDevice("snapcast:living", "Living room",
                                                            TransportType::unknown));
    loop.runPending();
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("bt", "snapcast:kitchen", "snapcast:living"));

    // Unticked by the user, a player stays unticked; one that never came is let go in time.
    appState.toggle("snapcast:living");
    loop.advance(AppState::serverReturnWait);
    hardware.addDevice(
        SimulatedAudioHardware::outputDevice("snapcast:attic", "Attic", TransportType::unknown));
    loop.runPending();
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("bt", "snapcast:kitchen"));
    EXPECT_THAT(*defaults.stringArray(DefaultsKeys::selectedUIDs),
                ElementsAre("bt", "snapcast:kitchen"));
}

TEST_F(ServerChanges, AMixRemovedElsewhereEndsSharingWithoutAnotherOne) {
    auto& appState = fusedState({"bt", "usb"});
    const auto mix = appState.aggregate()->multiOutputDeviceID;
    hardware.removeDevice(*hardware.deviceWithUID("bt"));
    loop.runUntilIdle();
    ASSERT_TRUE(appState.disconnectEvent());

    hardware.destroyAggregateDevice(mix);
    loop.runUntilIdle();
    EXPECT_EQ(appState.aggregate(), std::nullopt);
    EXPECT_EQ(appState.disconnectEvent(), std::nullopt);
    EXPECT_EQ(stateChangedPosts, 1);
    loop.advance(AppState::serverReturnWait);
    EXPECT_THAT(hardware.calls(Function::createAggregateDevice), IsEmpty());
}

TEST_F(ServerChanges, DestroyingAMixThatIsAlreadyGoneCountsAsDone) {
    // Gone before reset or rebuild could look: no failure for either.
    auto& appState = fusedState({"usb", "builtin", "bt"});
    hardware.destroyAggregateDevice(appState.aggregate()->multiOutputDeviceID);
    appState.reset();
    loop.runUntilIdle();
    EXPECT_EQ(appState.errorMessage(), std::nullopt);

    fusedState({"usb", "builtin", "bt"});
    hardware.removeDevice(*hardware.deviceWithUID("bt"));
    loop.runUntilIdle();
    hardware.destroyAggregateDevice(appState.aggregate()->multiOutputDeviceID);
    appState.rebuildWithoutDisconnected();
    loop.runUntilIdle();
    EXPECT_EQ(appState.errorMessage(), std::nullopt);
    ASSERT_TRUE(appState.aggregate());
    EXPECT_THAT(members(), ElementsAre("usb", "builtin"));
}

TEST_F(ServerChanges, TheDefaultOutputFollowsChangesMadeElsewhere) {
    auto& appState = makeState();
    hardware.makeDefaultOutput(*hardware.deviceWithUID("bt"));
    loop.runUntilIdle();
    EXPECT_EQ(appState.defaultDeviceUID(), "bt");

    fusedState({"usb", "builtin"});
    EXPECT_EQ(appState.aggregate()->originalDefaultUID, "bt");
    appState.reset();
    loop.runUntilIdle();
    EXPECT_EQ(hardware.defaultOutput(), *hardware.deviceWithUID("bt"));
}

} // namespace
} // namespace echomesh
