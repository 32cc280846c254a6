/*
 * Takes a mix through its whole life: fuse creates a multi-output device and, after a wait, makes
 * it the default; reset restores the old default and, after a shorter wait, destroys the device.
 * Both start work inside the call and finish on the loop, so the tests step the virtual clock and
 * compare the hardware calls with the journal of assigned fields. Failures are injected at each
 * step to show what is kept, what is dropped and which message remains. The last test covers a
 * server that does not answer, where the mix is kept until the switch-off can be finished.
 */
#include "State/AppStateFixture.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FuseAndReset : public ThreeOutputsTest {
  protected:
    std::string multiOutputUID() const {
        return hardware.device(state->aggregate()->multiOutputDeviceID)->uid;
    }
};

TEST_F(FuseAndReset, FuseStepByStep) {
    auto& appState = makeState();
    // Ticked in an order other than the list's, so the create call below shows which of the two
    // counts.
    for (const auto* uid : {"bt", "usb", "builtin"}) {
        appState.toggle(uid);
    }
    appState.setVolume("bt", 0.5F);
    // No device has this UID, so its volume is stored but never reaches the hardware.
    appState.setVolume("elsewhere", 0.7F);
    addOutput("other", "Not a member");
    appState.setVolume("other", 0.2F);
    // Lets the state list the added output now; otherwise its volume would not be applied, and the
    // refresh would show up in the journal cleared next.
    loop.runPending();
    journal.clear();
    hardware.clearCalls();

    appState.fuse();

    // Members go over in list order, the wired USB device as the clock.
    EXPECT_TRUE(appState.busy());
    EXPECT_THAT(audioChanges(), ElementsAre("create [usb, builtin, bt] master usb"));
    EXPECT_THAT(journal, ElementsAre("busy", "errorMessage"));

    // The device-list listener runs in the middle of the wait and sees no mix yet.
    loop.advance(599ms);
    EXPECT_EQ(appState.aggregate(), std::nullopt);
    EXPECT_EQ(appState.defaultDeviceUID(), "builtin");
    EXPECT_THAT(journal,
                ElementsAre("busy", "errorMessage", "devices", "selectedUIDs", "defaultDeviceUID"));
    EXPECT_EQ(audioChanges().size(), 1U);

    journal.clear();
    loop.advance(1ms);
    const auto multiOutput = hardware.deviceIDs().back();
    EXPECT_EQ(hardware.defaultOutput(), multiOutput);
    // The mix runs at its clock's 44100, not at the 48000 of the other two members. It also keeps
    // the UID of the default before the fuse, which reset needs.
    EXPECT_EQ(appState.aggregate(),
              (AggregateState{{"usb", "builtin", "bt"}, "usb", 44100, "builtin", multiOutput, {}}));
    EXPECT_EQ(appState.defaultDeviceUID(), hardware.device(multiOutput)->uid);
    EXPECT_FALSE(appState.busy());
    EXPECT_EQ(stateChangedPosts, 1);
    // The stored volumes applied are read back as the outputs' volumes.
    EXPECT_THAT(journal,
                ElementsAre("aggregate", "defaultDeviceUID", "posted", "busy", "liveVolumes"));
    // Every stored volume of a listed device is applied, members or not.
    const auto changes = audioChanges();
    // The first two changes are the create and the default, so volumes are set only after the
    // switch. Each one is written to element 0 and to channels 1 and 2.
    EXPECT_THAT(std::vector(changes.begin() + 2, changes.end()),
                ElementsAre("volume bt 0=0.5", "volume bt 1=0.5", "volume bt 2=0.5",
                            "volume other 0=0.2", "volume other 1=0.2", "volume other 2=0.2"));
}

TEST_F(FuseAndReset, FuseGuardsEndSilently) {
    auto& appState = makeState();
    appState.toggle("usb");
    appState.toggle("gone"); // selected but not listed: not a member
    journal.clear();

    // One listed member is left and a mix needs two. The guard comes before busy is set, so not
    // even the journal shows the attempt.
    appState.fuse();
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_THAT(audioChanges(), IsEmpty());

    appState.toggle("bt");
    appState.fuse();
    loop.runUntilIdle();
    ASSERT_TRUE(appState.aggregate());
    hardware.clearCalls();
    journal.clear();

    appState.fuse(); // a mix is already active
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_THAT(audioChanges(), IsEmpty());
}

TEST_F(FuseAndReset, FuseFailures) {
    // One way for a fuse to fail: what to inject, whether to interrupt the wait, and what should
    // remain.
    struct Case {
        const char* name;
        std::function<void(SimulatedAudioHardware&)> inject;
        bool cancelDuringWait;
        std::string message;
        // True once the create has succeeded: a fuse that fails later reports the error but does
        // not remove the device it made.
        bool deviceLeftBehind;
    };
    const Case cases[] = {
        {"create refused",
         [](auto& hw) { hw.failFunction(Function::createAggregateDevice, kAudio_ParamError); },
         false, "Could not combine the outputs: " + statusReason(kAudio_ParamError), false},
        {"default refused",
         [](auto& hw) {
             hw.failAddress(kAudioHardwareDefaultOutputDeviceAddress,
                            kAudioHardwareIllegalOperationError);
         },
         false,
         "Could not change the default output: " +
             statusReason(kAudioHardwareIllegalOperationError),
         true},
        {"wait interrupted", [](auto&) {}, true, std::string(interruptionDescription), true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        hardware.clearFailures();
        stateChangedPosts = 0;
        auto& appState = makeState();
        // Each new state loads the selection stored by the case before. select ticks only what is
        // missing, where a plain toggle would untick both.
        select({"usb", "bt"});
        const auto devicesBefore = hardware.deviceIDs().size();
        testCase.inject(hardware);

        appState.fuse();
        if (testCase.cancelDuringWait) {
            // Halfway through the 600 ms wait: the device is made, the default not yet changed.
            loop.advance(300ms);
            appState.cancelPendingOperations();
        }
        loop.runUntilIdle();

        EXPECT_EQ(appState.errorMessage(), testCase.message);
        EXPECT_FALSE(appState.busy());
        EXPECT_EQ(appState.aggregate(), std::nullopt);
        EXPECT_EQ(hardware.defaultOutput(), speakers);
        EXPECT_EQ(stateChangedPosts, 0);
        EXPECT_EQ(hardware.deviceIDs().size(), devicesBefore + (testCase.deviceLeftBehind ? 1 : 0));
        for (const auto id : hardware.deviceIDs()) {
            // Removes the device that the last two cases leave, so each case starts from the plain
            // outputs.
            if (hardware.isAggregate(id)) {
                hardware.destroyAggregateDevice(id);
            }
        }
    }
}

TEST_F(FuseAndReset, AFailedFuseMessageStaysUntilTheNextStart) {
    auto& appState = makeState();
    appState.toggle("usb");
    appState.toggle("bt");
    hardware.failFunction(Function::createAggregateDevice, kAudio_ParamError);
    appState.fuse();
    // Unticking leaves one member, so the next fuse stops at its guard and the old message
    // survives. The create was refused inside fuse itself, so the loop need not run before this.
    appState.toggle("bt");
    appState.fuse(); // a guard, not a start
    EXPECT_TRUE(appState.errorMessage());

    hardware.clearFailures();
    appState.toggle("bt");
    journal.clear();
    // The old message is cleared as the fuse starts, before its outcome is known. The loop is not
    // run here; TearDown lets the fuse finish.
    appState.fuse();
    EXPECT_EQ(appState.errorMessage(), std::nullopt);
    EXPECT_THAT(journal, ElementsAre("busy", "errorMessage"));
}

TEST_F(FuseAndReset, ResetStepByStep) {
    auto& appState = fusedState({"usb", "bt"});
    const auto multiOutput = appState.aggregate()->multiOutputDeviceID;

    // The default goes back at once and the destroy follows at 200 ms, so the multi-output device
    // is no longer the default when it is removed.
    appState.reset();

    EXPECT_TRUE(appState.busy());
    EXPECT_EQ(hardware.defaultOutput(), speakers);
    EXPECT_THAT(audioChanges(), ElementsAre("default builtin"));
    EXPECT_THAT(journal, ElementsAre("busy", "errorMessage"));

    // While it waits the mix is still recorded, so ticking a device is ignored.
    loop.advance(100ms);
    // Halfway through the wait. Were this tick accepted, the speakers would join a selection that
    // reset is about to empty.
    appState.toggle("builtin");
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("bt", "usb"));

    loop.advance(100ms);
    EXPECT_THAT(audioChanges(),
                ElementsAre("default builtin", "destroy " + std::to_string(multiOutput)));
    EXPECT_EQ(hardware.device(multiOutput), nullptr);
    EXPECT_EQ(appState.aggregate(), std::nullopt);
    EXPECT_EQ(appState.disconnectEvent(), std::nullopt);
    EXPECT_THAT(appState.selectedUIDs(), IsEmpty());
    // The selection is stored as an empty list, not removed, so reading it back still gives a
    // value.
    EXPECT_THAT(*storedSelection(), IsEmpty());
    EXPECT_EQ(appState.defaultDeviceUID(), "builtin");
    EXPECT_FALSE(appState.busy());
    EXPECT_EQ(stateChangedPosts, 1);
    // The default output's change is heard during the wait; destroying the device changes
    // the device list, so the listener refreshes once more after.
    EXPECT_THAT(journal, ElementsAre("busy", "errorMessage", "defaultDeviceUID", "aggregate",
                                     "disconnectEvent", "selectedUIDs", "devices", "selectedUIDs",
                                     "defaultDeviceUID", "posted", "busy", "devices",
                                     "selectedUIDs", "defaultDeviceUID"));

    // Without a mix, reset does nothing at all.
    journal.clear();
    appState.reset();
    EXPECT_THAT(journal, IsEmpty());
}

TEST_F(FuseAndReset, ResetFailuresStillEndIdle) {
    // One way for a reset to go wrong. In each case the state still drops the mix, empties the
    // selection and posts once; only the hardware differs.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool cancelDuringWait;
        std::optional<std::string> message;
        // Whether the speakers are the default again and whether the device is gone. A refused
        // restore stops before the destroy, so both are false; an interrupted wait falls between
        // the two, giving true and false.
        bool restores;
        bool destroys;
    };
    const Case cases[] = {
        {"previous default unplugged", [this] { hardware.removeDevice(speakers); }, false,
         std::nullopt, false, true},
        {"restore refused",
         [this] {
             hardware.failAddress(kAudioHardwareDefaultOutputDeviceAddress, kAudio_ParamError);
         },
         false, "Could not change the default output: " + statusReason(kAudio_ParamError), false,
         false},
        {"destroy refused",
         [this] { hardware.failFunction(Function::destroyAggregateDevice, kAudio_ParamError); },
         false, "Could not remove the multi-output device: " + statusReason(kAudio_ParamError),
         true, false},
        {"wait interrupted", [] {}, true, std::string(interruptionDescription), true, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        hardware.clearFailures();
        // The first case removes the speakers. They come back under a new id, so the member has to
        // be updated as well.
        if (!hardware.deviceWithUID("builtin")) {
            speakers = addOutput("builtin", "Speakers", TransportType::builtIn, 48000);
        }
        // After a refused restore the default is still the multi-output device, and the next fuse
        // would record the wrong original.
        hardware.makeDefaultOutput(speakers);
        makeState();
        auto& appState = fusedState({"usb", "bt"});
        const auto multiOutput = appState.aggregate()->multiOutputDeviceID;
        testCase.prepare();

        appState.reset();
        if (testCase.cancelDuringWait) {
            // The default was restored inside reset and the loop has not moved, so this interrupts
            // the 200 ms wait before the destroy.
            appState.cancelPendingOperations();
        }
        loop.runUntilIdle();

        EXPECT_EQ(appState.errorMessage(), testCase.message);
        EXPECT_EQ(hardware.defaultOutput() == speakers && speakers != 0, testCase.restores);
        EXPECT_EQ(hardware.device(multiOutput) == nullptr, testCase.destroys);
        EXPECT_EQ(appState.aggregate(), std::nullopt);
        EXPECT_THAT(appState.selectedUIDs(), IsEmpty());
        EXPECT_THAT(*storedSelection(), IsEmpty());
        EXPECT_FALSE(appState.busy());
        EXPECT_EQ(stateChangedPosts, 1);
        // Cleared before the clean-up, or the refused destroy would leave its device for the next
        // case.
        hardware.clearFailures();
        if (hardware.device(multiOutput) != nullptr) {
            hardware.destroyAggregateDevice(multiOutput);
        }
    }
}

TEST_F(FuseAndReset, WithoutAKnownDefaultResetOnlyDestroys) {
    // With no default output the fuse has none to record, so reset has nothing to restore and goes
    // straight on to the destroy.
    hardware.makeDefaultOutput(kAudioObjectUnknown);
    auto& appState = fusedState({"usb", "bt"});
    EXPECT_EQ(appState.aggregate()->originalDefaultUID, "");
    const auto multiOutput = appState.aggregate()->multiOutputDeviceID;

    appState.reset();
    loop.runUntilIdle();
    EXPECT_THAT(audioChanges(), ElementsAre("destroy " + std::to_string(multiOutput)));
    EXPECT_EQ(appState.errorMessage(), std::nullopt);
}

TEST_F(FuseAndReset, ToggleIsIgnoredWhileSharing) {
    auto& appState = fusedState({"usb", "bt"});
    const auto writes = defaults.writeCount();
    // Neither an output outside the mix nor a member of it can be ticked. The unchanged write
    // count shows that the stored selection is left alone too.
    appState.toggle("builtin");
    appState.toggle("usb");
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("bt", "usb"));
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_THAT(journal, IsEmpty());
}

TEST_F(FuseAndReset, ASwitchOffTheServerDoesNotAnswerKeepsTheMixUntilItDoes) {
    // Both steps of reset are tried. The error code decides the outcome: kAudio_ParamError is a
    // refusal and drops the mix, while kAudioHardwareNotRunningError means no answer and keeps it.
    for (const auto function : {Function::setPropertyData, Function::destroyAggregateDevice}) {
        SCOPED_TRACE(function == Function::setPropertyData ? "default unanswered"
                                                           : "destroy unanswered");
        // The second round reuses the state of the first, which works only because the first
        // switch-off was finished and its mix cleared.
        auto& appState = fusedState({"usb", "bt"});
        const auto mix = *appState.aggregate();
        hardware.failFunction(function, kAudioHardwareNotRunningError);
        appState.reset();
        loop.runUntilIdle();
        // Not said to be off while the mix may still be there, and the user reads why.
        EXPECT_EQ(appState.aggregate(), mix);
        EXPECT_FALSE(appState.busy());
        EXPECT_EQ(appState.errorMessage(), AppState::notAnsweringDescription);

        // The server answers again: the switch-off is finished.
        hardware.clearFailures();
        // The state does not retry by itself here: the loop already ran to idle above with the mix
        // kept. This report makes it look again and complete the reset, without a second call to
        // reset.
        hardware.reportDeviceListChange();
        loop.runUntilIdle();
        EXPECT_EQ(appState.aggregate(), std::nullopt);
        EXPECT_EQ(appState.errorMessage(), std::nullopt);
        EXPECT_EQ(hardware.defaultOutput(), speakers);
        EXPECT_EQ(hardware.device(mix.multiOutputDeviceID), nullptr);
    }
}

} // namespace
} // namespace echomesh
