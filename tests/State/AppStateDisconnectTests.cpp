/*
 * Follows an active mix when one of its outputs disappears, and when the app quits or the state is
 * destroyed with work under way. The tests build a mix with fusedState, pull a device out of the
 * simulated hardware and let the loop deliver the change; the state then raises a disconnect event
 * or, if set to keep playing, makes a smaller mix itself. From the event the user can rebuild,
 * reset or dismiss. Clock steps show what happens between the waits, and fusedState empties the
 * journal and the call record, so each test sees only what follows the fuse.
 */
#include "State/AppStateFixture.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Disconnect : public StandardOutputsTest {
  protected:
    void SetUp() override { addStandardOutputs(); }

    // Unplugs a device and lets the listener see it.
    void unplug(const std::string& uid) {
        // The device must be listed, since the lookup's result is used unchecked. The event is
        // already set when this returns, so tests can read it without moving on to the end of a
        // rebuild.
        hardware.removeDevice(*hardware.deviceWithUID(uid));
        loop.runPending();
    }
};

TEST_F(Disconnect, AMemberLeavingRaisesOneEventAndOneNotification) {
    auto& appState = fusedState({"usb", "bt", "hdmi"});
    hardware.changeDevice(*hardware.deviceWithUID("bt"),
                          [](auto& device) { device.name = "Renamed before leaving"; });
    // The event takes the name from the list held before the device left, so the new name has to
    // be in that list first.
    appState.refresh();

    unplug("bt");
    EXPECT_EQ(appState.disconnectEvent(), (DisconnectEvent{"bt", "Renamed before leaving"}));
    ASSERT_EQ(notifier.posted.size(), 1U);
    EXPECT_EQ(
        notifier.posted[0],
        (SystemNotification{"Echomesh \u2014 Device Disconnected",
                            "\"\u2068Renamed before leaving\u2069\" left the mix. Open Echomesh to "
                            "rebuild or reset.",
                            true, "disconnect-Renamed before leaving"}));
    // The mix still counts as on after losing a member, so no state change is posted.
    EXPECT_EQ(stateChangedPosts, 0);

    // A second member leaving while the event is pending changes nothing.
    unplug("hdmi");
    EXPECT_EQ(appState.disconnectEvent()->deviceUID, "bt");
    EXPECT_EQ(notifier.posted.size(), 1U);

    // Coming back does not clear it either.
    addOutput("bt", "Headphones", TransportType::bluetooth);
    loop.runPending();
    EXPECT_EQ(appState.disconnectEvent()->deviceUID, "bt");
    EXPECT_TRUE(appState.aggregate());
}

TEST_F(Disconnect, WithKeepPlayingTheMixPlaysOnWithoutTheMemberAndTakesItBackWhenAsked) {
    // fusedState reuses a state that exists, so the setting made here applies to the mix built
    // below.
    makeState().setKeepPlaying(true);
    EXPECT_EQ(defaults.boolValue(DefaultsKeys::keepPlaying), true);
    auto& appState = fusedState({"usb", "bt", "hdmi"});
    const auto first = appState.aggregate()->multiOutputDeviceID;

    unplug("bt");
    loop.runUntilIdle();
    ASSERT_TRUE(appState.aggregate());
    EXPECT_THAT(appState.aggregate()->deviceUIDs, ElementsAre("usb", "hdmi"));
    // The mix is not edited in place: a new multi-output device takes over, with a new id.
    EXPECT_NE(appState.aggregate()->multiOutputDeviceID, first);
    EXPECT_EQ(appState.disconnectEvent(), std::nullopt);
    EXPECT_EQ(appState.leftMember(), (DisconnectEvent{"bt", "Headphones"}));
    ASSERT_EQ(notifier.posted.size(), 1U);
    EXPECT_EQ(notifier.posted[0].body,
              "\"\u2068Headphones\u2069\" left the mix; the other outputs play on.");

    // Not back yet: nothing to add. Back: the mix is made anew with it, the old one going after.
    appState.addLeftMemberBack();
    // With the headphones still missing the call returns before any work starts, so there is
    // nothing to wait for.
    EXPECT_FALSE(appState.busy());
    addOutput("bt", "Headphones", TransportType::bluetooth);
    loop.runUntilIdle();
    // This is the id of the two-member mix, taken now because the mix made next replaces it in the
    // state.
    const auto second = appState.aggregate()->multiOutputDeviceID;
    hardware.clearCalls();
    appState.addLeftMemberBack();
    loop.runUntilIdle();
    EXPECT_THAT(appState.aggregate()->deviceUIDs, ElementsAre("usb", "hdmi", "bt"));
    // The new device exists and is the default before the old one goes. rebuildWithoutDisconnected
    // works the other way round and destroys first.
    EXPECT_THAT(audioChanges(), ElementsAre("create [usb, hdmi, bt] master usb",
                                            "default " + uidOf(hardware.deviceIDs().back()),
                                            "destroy " + std::to_string(second)));
    EXPECT_EQ(appState.leftMember(), std::nullopt);
    EXPECT_TRUE(appState.selectedUIDs().contains("bt"));

    // With one output left there is no mix to play on: the banner asks, as without the setting.
    unplug("bt");
    loop.runUntilIdle();
    unplug("hdmi");
    loop.runUntilIdle();
    // The two records are separate: the event names the member that ended the mix, while
    // leftMember still names the one dropped earlier. Reset clears the latter as well.
    EXPECT_EQ(appState.disconnectEvent(), (DisconnectEvent{"hdmi", "Monitor"}));
    EXPECT_EQ(appState.leftMember(), (DisconnectEvent{"bt", "Headphones"}));
    appState.reset();
    loop.runUntilIdle();
    EXPECT_EQ(appState.leftMember(), std::nullopt);
}

TEST_F(Disconnect, ANonMemberLeavingIsNoEvent) {
    auto& appState = fusedState({"usb", "bt"});
    unplug("hdmi");
    EXPECT_EQ(appState.disconnectEvent(), std::nullopt);
    EXPECT_THAT(notifier.posted, IsEmpty());
    // Four outputs less the monitor make three, so the state did see it leave. The multi-output
    // device is not counted among them.
    EXPECT_EQ(appState.devices().size(), 3U);
}

TEST_F(Disconnect, DismissedWhileStillMissingItIsRaisedAgain) {
    auto& appState = fusedState({"usb", "bt"});
    unplug("bt");
    // Dismissing clears the event but not the mix, which still lists the missing member; the next
    // refresh therefore finds it missing again.
    appState.setDisconnectEvent(std::nullopt);
    EXPECT_EQ(notifier.posted.size(), 1U);

    // The list before this refresh no longer has the device, so its UID stands for its name.
    appState.refresh();
    EXPECT_EQ(appState.disconnectEvent(), (DisconnectEvent{"bt", "bt"}));
    ASSERT_EQ(notifier.posted.size(), 2U);
    // The identifier is built from the name shown, here the UID, and not from a fixed key per
    // device.
    EXPECT_EQ(notifier.posted.back().identifier, "disconnect-bt");
}

TEST_F(Disconnect, RebuildStepByStep) {
    auto& appState = fusedState({"bt", "hdmi", "usb"});
    const auto oldDevice = appState.aggregate()->multiOutputDeviceID;
    unplug("usb");
    hardware.clearCalls();
    journal.clear();

    // The steps fall at 0 ms (destroy), 300 ms (create) and 900 ms (set the default). The clock
    // stops 1 ms short of each later step and then crosses it, which pins both waits exactly.
    appState.rebuildWithoutDisconnected();
    EXPECT_TRUE(appState.busy());
    EXPECT_THAT(audioChanges(), ElementsAre("destroy " + std::to_string(oldDevice)));

    // The listener's refresh during the waits raises nothing new.
    loop.advance(299ms);
    EXPECT_EQ(audioChanges().size(), 1U);
    EXPECT_EQ(notifier.posted.size(), 1U);
    loop.advance(1ms);
    // Remaining members in their stored order; HDMI is the wired clock.
    EXPECT_THAT(audioChanges(), ElementsAre("destroy " + std::to_string(oldDevice),
                                            "create [bt, hdmi] master hdmi"));
    // 300 + 599 = 899 ms: the new device exists but is not yet the default.
    loop.advance(599ms);
    EXPECT_EQ(audioChanges().size(), 2U);
    loop.advance(1ms);

    // The simulated hardware lists the newest device last.
    const auto newDevice = hardware.deviceIDs().back();
    EXPECT_EQ(audioChanges().back(), "default " + hardware.device(newDevice)->uid);
    // The rate is that of the new clock, the monitor's 48000. The original default is carried over
    // from the old mix, so a later reset still returns to the speakers.
    EXPECT_EQ(appState.aggregate(),
              (AggregateState{{"bt", "hdmi"}, "hdmi", 48000, "builtin", newDevice, {}}));
    EXPECT_EQ(appState.disconnectEvent(), std::nullopt);
    EXPECT_FALSE(appState.busy());
    EXPECT_EQ(appState.errorMessage(), std::nullopt);
    // One mix replaces another, so the post that a fuse or a reset makes is left out.
    EXPECT_EQ(stateChangedPosts, 0);
    EXPECT_EQ(notifier.posted.size(), 1U);
    // No volumes, no selection change.
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("bt", "hdmi"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "deviceVolumes"), 0);
}

TEST_F(Disconnect, RebuildWithFewerThanTwoLeftResets) {
    auto& appState = fusedState({"usb", "bt"});
    unplug("bt");

    // Only the USB DAC remains and a mix needs two, so this takes the path of reset: default
    // restored, selection emptied and one state change posted.
    appState.rebuildWithoutDisconnected();
    loop.runUntilIdle();

    EXPECT_EQ(hardware.defaultOutput(), speakers);
    EXPECT_EQ(appState.aggregate(), std::nullopt);
    EXPECT_EQ(appState.disconnectEvent(), std::nullopt);
    EXPECT_THAT(appState.selectedUIDs(), IsEmpty());
    EXPECT_THAT(*storedSelection(), IsEmpty());
    EXPECT_EQ(stateChangedPosts, 1);
    EXPECT_FALSE(appState.busy());
}

TEST_F(Disconnect, RebuildWithNoRemainingMemberConnectedResets) {
    auto& appState = fusedState({"usb", "bt", "hdmi"});
    const auto oldDevice = appState.aggregate()->multiOutputDeviceID;
    unplug("usb");
    unplug("bt");
    unplug("hdmi");
    hardware.clearCalls();

    appState.rebuildWithoutDisconnected();
    loop.runUntilIdle();

    // Reset's order, default first and destroy second, shows that no rebuild was tried; that would
    // have begun with the destroy.
    EXPECT_THAT(audioChanges(),
                ElementsAre("default builtin", "destroy " + std::to_string(oldDevice)));
    EXPECT_EQ(appState.aggregate(), std::nullopt);
    EXPECT_EQ(appState.errorMessage(), std::nullopt);
    EXPECT_EQ(stateChangedPosts, 1);
}

TEST_F(Disconnect, RebuildNeedsAMixAndAnEvent) {
    auto& appState = makeState();
    appState.rebuildWithoutDisconnected();
    // The first call had no mix. This one gives the same state a mix with all its members present,
    // so the second call lacks only the event.
    fusedState({"usb", "bt", "hdmi"});
    appState.rebuildWithoutDisconnected();
    loop.runUntilIdle();
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_THAT(audioChanges(), IsEmpty());
}

TEST_F(Disconnect, RebuildFailuresKeepTheMixAndTheEvent) {
    // One way for a rebuild to fail. The cases run in the order of its steps: destroy, wait,
    // create, set the default.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool cancelDuringWait;
        std::string message;
        // False only when the destroy itself is refused; every later failure comes after the old
        // device is gone, though the state still records the mix.
        bool oldDeviceDestroyed;
    };
    const Case cases[] = {
        {"destroy refused",
         [this] { hardware.failFunction(Function::destroyAggregateDevice, kAudio_ParamError); },
         false, "Could not remove the multi-output device: " + statusReason(kAudio_ParamError),
         false},
        {"wait interrupted", [] {}, true, std::string(interruptionDescription), true},
        {"create refused: a remaining member is not listed", [this] { unplug("hdmi"); }, false,
         "Could not combine the outputs: " + statusReason(kAudioHardwareBadDeviceError), true},
        {"default refused",
         [this] {
             hardware.failAddress(kAudioHardwareDefaultOutputDeviceAddress, kAudio_ParamError);
         },
         false, "Could not change the default output: " + statusReason(kAudio_ParamError), true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A failed rebuild keeps its mix, and fuse does nothing while one is recorded. A new state
        // is needed, or the next case would go on with the old mix.
        makeState();
        auto& appState = fusedState({"usb", "bt", "hdmi"});
        // Mix and event are copied, to be compared with what the state holds after the failure.
        const auto mix = *appState.aggregate();
        unplug("bt");
        const auto event = *appState.disconnectEvent();
        // Failures are set only now, as they would otherwise hit the fuse that builds the mix. The
        // third case pulls out the monitor without running the loop, so the rebuild starts with it
        // still in the state's list.
        testCase.prepare();

        appState.rebuildWithoutDisconnected();
        if (testCase.cancelDuringWait) {
            // The destroy has run inside the call above and the loop has not moved, so this
            // interrupts the first wait, the 300 ms before the create.
            appState.cancelPendingOperations();
        }
        loop.runUntilIdle();

        EXPECT_EQ(appState.errorMessage(), testCase.message);
        EXPECT_EQ(appState.aggregate(), mix);
        EXPECT_EQ(appState.disconnectEvent(), event);
        EXPECT_FALSE(appState.busy());
        EXPECT_EQ(hardware.device(mix.multiOutputDeviceID) == nullptr, testCase.oldDeviceDestroyed);

        // Put the machine back for the next case.
        hardware.clearFailures();
        for (const auto id : std::vector(hardware.deviceIDs())) {
            if (hardware.isAggregate(id)) {
                hardware.destroyAggregateDevice(id);
            }
        }
        // The USB DAC is missing here because no case unplugs it. Both outputs return as HDMI
        // devices named by their UIDs, which is enough: no expected message names a device.
        for (const auto* uid : {"bt", "hdmi"}) {
            if (!hardware.deviceWithUID(uid)) {
                addOutput(uid, uid, TransportType::hdmi);
            }
        }
        hardware.makeDefaultOutput(speakers);
        loop.runUntilIdle();
    }
}

TEST_F(Disconnect, TerminationRestoresTheDefaultAndDestroysAtOnce) {
    auto& appState = fusedState({"usb", "bt"});
    const auto multiOutput = appState.aggregate()->multiOutputDeviceID;

    // The loop is not run afterwards: at quit nothing may wait, so both calls are made before this
    // returns. No field is assigned either, as the empty journal shows.
    appState.handleTermination();

    EXPECT_THAT(audioChanges(),
                ElementsAre("default builtin", "destroy " + std::to_string(multiOutput)));
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_EQ(stateChangedPosts, 0);
}

TEST_F(Disconnect, TerminationIgnoresFailuresAndAMissingDefault) {
    auto& appState = fusedState({"usb", "bt"});
    const auto multiOutput = appState.aggregate()->multiOutputDeviceID;
    // With the speakers gone there is no default to go back to, so that step is skipped and only
    // the destroy is tried.
    hardware.removeDevice(speakers);
    loop.runPending();
    hardware.clearCalls();
    hardware.failFunction(Function::destroyAggregateDevice, kAudio_ParamError);

    appState.handleTermination();
    // A refused call is recorded too, so this shows the attempt and not a success.
    EXPECT_THAT(audioChanges(), ElementsAre("destroy " + std::to_string(multiOutput)));

    // Idle, it does nothing.
    hardware.clearFailures();
    // Termination leaves the mix recorded, so a reset brings the state to idle for the second
    // half.
    appState.reset();
    loop.runUntilIdle();
    hardware.clearCalls();
    appState.handleTermination();
    // All calls are checked here, not just changes: an idle state does not even read from the
    // hardware.
    EXPECT_THAT(hardware.calls(), IsEmpty());
}

TEST_F(Disconnect, QuitInTheMiddleOfAFuseLeavesNoMultiOutputDeviceBehind) {
    auto& appState = makeState();
    appState.toggle("usb");
    appState.toggle("bt");
    appState.fuse();
    // 100 ms into the fuse's 600 ms wait the device exists, but no mix is recorded yet.
    // Termination finds it through the owned devices instead.
    loop.advance(100ms);
    const auto made = hardware.deviceIDs().back();
    ASSERT_TRUE(hardware.isAggregate(made));
    EXPECT_THAT(appState.ownedMultiOutputDevices(), ElementsAre(made));

    hardware.clearCalls();
    appState.handleTermination();
    // The default had not been moved yet, so there is nothing to restore.
    EXPECT_THAT(audioChanges(), ElementsAre("destroy " + std::to_string(made)));
}

TEST_F(Disconnect, InterruptedOperationsStopAtTheirWaitOnceTeardownBegan) {
    // A fuse, a reset and a rebuild, each torn down in the middle of its wait.
    const std::function<void(AppState&)> operations[] = {
        [](AppState& appState) {
            appState.toggle("usb");
            appState.toggle("bt");
            appState.fuse();
        },
        [this](AppState&) {
            fusedState({"usb", "bt"}).reset();
        },
        [this](AppState&) {
            // Three members, so that two remain when the headphones go. With fewer the rebuild
            // would turn into a reset.
            auto& appState = fusedState({"usb", "builtin", "bt"});
            hardware.removeDevice(*hardware.deviceWithUID("bt"));
            loop.runUntilIdle();
            appState.rebuildWithoutDisconnected();
        },
    };
    for (const auto& start : operations) {
        if (!hardware.deviceWithUID("bt")) {
            addOutput("bt", "Headphones", TransportType::bluetooth, 48000);
        }
        start(makeState());
        // 100 ms lies inside each first wait: 600 ms for the fuse, 200 ms for the reset and 300 ms
        // for the rebuild.
        loop.advance(100ms);
        ASSERT_TRUE(state->busy());
        journal.clear();
        hardware.clearCalls();
        const auto writes = defaults.writeCount();

        // Destroying the state differs from handleTermination: it makes no audio change, stores
        // nothing and announces nothing, even with a device half set up.
        state.reset();

        EXPECT_THAT(journal, IsEmpty());
        EXPECT_EQ(stateChangedPosts, 0);
        EXPECT_EQ(defaults.writeCount(), writes);
        EXPECT_THAT(audioChanges(), IsEmpty());
        // Runs whatever is still scheduled now that the state is gone; it must not reach back into
        // it.
        loop.runUntilIdle();
        stateChangedPosts = 0;
    }
}

} // namespace
} // namespace echomesh
