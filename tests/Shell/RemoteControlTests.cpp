#include "Services/Simulated/SimulatedRoom.h"
#include "Shell/RemoteControl.h"
#include "Shell/ShellFakes.h"
#include "State/AppStateFixture.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;

class RemoteControlTest : public ThreeOutputsTest {
  protected:
    void SetUp() override {
        ThreeOutputsTest::SetUp();
        hardware.addDevice(SimulatedAudioHardware::inputOnlyDevice("usb_microphone", "Mic"));
        start();
    }

    void TearDown() override {
        control.reset();
        measurement.reset();
        delegate.reset();
        ThreeOutputsTest::TearDown();
    }

    // A program as it starts: the state from the stored settings, the shell and the control.
    void start() {
        control.reset();
        measurement.reset();
        delegate.reset();
        makeState();
        delegate = std::make_unique<AppDelegate>(loop, center, shell.platform());
        delegate->applicationDidFinishLaunching(*state);
        measurement = std::make_unique<OffsetMeasurement>(*state, room, players);
        control = std::make_unique<RemoteControl>(*state, *measurement, *delegate);
    }

    // Records what a request reported, and how often.
    RemoteControl::Completion record() {
        return [this](std::optional<std::string> failure) {
            outcomes.push_back(failure.value_or("done"));
        };
    }

    FakeShell shell{loop};
    SimulatedRoom room{loop};
    NoMediaPlayers players;
    std::unique_ptr<OffsetMeasurement> measurement;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<RemoteControl> control;
    std::vector<std::string> outcomes;
};

TEST_F(RemoteControlTest, SharingOnReportsOnceTheMixIsTheDefaultAndOffOnceItIsGone) {
    select({"usb", "bt"});

    control->setSharing(true, record());
    EXPECT_TRUE(outcomes.empty()); // not before the fuse has ended
    loop.runUntilIdle();
    EXPECT_THAT(outcomes, ElementsAre("done"));
    EXPECT_TRUE(state->aggregate().has_value());

    control->setSharing(true, record()); // already on
    EXPECT_THAT(outcomes, ElementsAre("done", "done"));

    control->setSharing(false, record());
    loop.runUntilIdle();
    EXPECT_THAT(outcomes, ElementsAre("done", "done", "done"));
    EXPECT_FALSE(state->aggregate().has_value());
    EXPECT_EQ(state->defaultDeviceUID(), "builtin");
}

TEST_F(RemoteControlTest, RequestsThatCannotBeDoneSaySo) {
    // One ticked output is listed, the other is not.
    defaults.setStringArray(DefaultsKeys::selectedUIDs, {"usb", "gone"});
    start();
    auto& fewer = *control;
    fewer.setSharing(true, record());
    EXPECT_THAT(outcomes, ElementsAre(RemoteControl::tooFewText));

    // Busy: a second request is refused rather than queued.
    select({"bt"});
    fewer.setSharing(true, record());
    fewer.setSharing(false, record());
    fewer.toggle(record());
    EXPECT_THAT(outcomes, ElementsAre(RemoteControl::tooFewText, RemoteControl::busyText,
                                      RemoteControl::busyText));
    loop.runUntilIdle();
    EXPECT_EQ(outcomes.back(), "done");

    // A failed operation reports the state's own error text.
    fewer.setSharing(false, record());
    loop.runUntilIdle();
    select({"usb", "bt"}); // a reset lets go of the ticks
    hardware.failFunction(Function::createAggregateDevice, kAudioHardwareUnspecifiedError);
    fewer.setSharing(true, record());
    loop.runUntilIdle();
    EXPECT_EQ(outcomes.back(), state->errorMessage());
    EXPECT_NE(outcomes.back(), "done");

    // A switch-off the server does not answer is not reported as done.
    hardware.clearFailures();
    fewer.setSharing(true, record());
    loop.runUntilIdle();
    hardware.failFunction(Function::destroyAggregateDevice, kAudioHardwareNotRunningError);
    fewer.toggle(record());
    loop.runUntilIdle();
    EXPECT_EQ(outcomes.back(), AppState::notAnsweringDescription);
    EXPECT_TRUE(fewer.status().sharing);
}

TEST_F(RemoteControlTest, TheMixVolumeAndASavedMixFromOutside) {
    control->setMixVolume(50, record());
    select({"usb", "bt"});
    ASSERT_EQ(state->saveMix("Desk"), std::nullopt);
    control->playMix("Nowhere", record());
    control->playMix("Desk", record());
    EXPECT_EQ(outcomes.size(), 2U); // the second once the mix plays
    loop.runUntilIdle();
    control->setMixVolume(101, record());
    control->setMixVolume(-1, record());
    control->setMixVolume(40, record());
    EXPECT_THAT(outcomes, ElementsAre(RemoteControl::noMixText,
                                      "There is no mix named "
                                      "\u201C\u2068Nowhere\u2069\u201D.",
                                      "done", RemoteControl::volumeRangeText,
                                      RemoteControl::volumeRangeText, "done"));
    EXPECT_EQ(state->storedMixVolume(), 0.4F);
    const auto status = control->status();
    EXPECT_EQ(status.playingMix, "Desk");
    EXPECT_THAT(status.namedMixes, ElementsAre("Desk"));
}

TEST_F(RemoteControlTest, ToggleFollowsTheHotKey) {
    control->toggle(record()); // nothing ticked: the panel
    EXPECT_TRUE(shell.panel.visible);
    EXPECT_THAT(outcomes, ElementsAre("done"));
    EXPECT_FALSE(state->busy());

    select({"usb", "bt"});
    control->toggle(record());
    loop.runUntilIdle();
    EXPECT_TRUE(state->aggregate().has_value());
    control->toggle(record());
    loop.runUntilIdle();
    EXPECT_FALSE(state->aggregate().has_value());
    EXPECT_THAT(outcomes, ElementsAre("done", "done", "done"));
}

TEST_F(RemoteControlTest, AnOffsetReportsOnceTheMixPlaysWithIt) {
    // Without a mix it is only kept.
    control->setSyncOffset("bt", 183, record());
    EXPECT_THAT(outcomes, ElementsAre("done"));
    EXPECT_EQ(control->status().syncOffsets, (SyncOffsets{{"bt", 183}}));

    select({"usb", "bt"});
    state->fuse();
    loop.runUntilIdle();
    control->setSyncOffset("bt", 200, record());
    EXPECT_EQ(outcomes.size(), 1U); // not before the mix is made anew
    loop.runUntilIdle();
    EXPECT_THAT(outcomes, ElementsAre("done", "done"));
    EXPECT_EQ(state->aggregate()->syncOffsetsMs, (SyncOffsets{{"bt", 200}}));

    // A mix that cannot be made anew says so, and why.
    hardware.failFunction(Function::createAggregateDevice, kAudioHardwareIllegalOperationError);
    control->setSyncOffset("usb", 50, record());
    loop.runUntilIdle();
    ASSERT_EQ(outcomes.size(), 3U);
    EXPECT_EQ(outcomes[2], "The mix could not be made again with the new offset (the sound "
                           "server refused the request); it plays on without it");
    EXPECT_EQ(control->status().pendingSyncOffsets, (SyncOffsets{{"usb", 50}}));
    hardware.clearFailures();

    // Outputs nobody knows and offsets out of range are refused, and change nothing.
    outcomes.clear();
    control->setSyncOffset("nobody", 10, record());
    control->setSyncOffset("bt", 5001, record());
    control->setSyncOffset("bt", -5, record());
    EXPECT_THAT(outcomes,
                ElementsAre("No output has the UID \"nobody\"; echomesh --status lists them.",
                            RemoteControl::offsetRangeText, RemoteControl::offsetRangeText));
    EXPECT_EQ(state->syncOffsets().at("bt"), 200U);
}

TEST_F(RemoteControlTest, OffsetsInQuickSuccessionAreAllTakenAndReportWhenTheMixPlaysThem) {
    select({"usb", "bt"});
    state->fuse();
    loop.runUntilIdle();
    control->setSyncOffset("bt", 180, record());
    // While the mix is made anew for the first, the others wait for it; nobody is refused.
    control->setSyncOffset("bt", 190, record());
    control->setSyncOffset("usb", 7, record());
    EXPECT_EQ(control->status().pendingSyncOffsets, (SyncOffsets{{"bt", 190}, {"usb", 7}}));
    control->setSharing(false, record());
    EXPECT_EQ(outcomes.back(), RemoteControl::remakingText);
    outcomes.clear();
    loop.runUntilIdle();
    EXPECT_THAT(outcomes, ElementsAre("done", "done", "done"));
    EXPECT_EQ(state->aggregate()->syncOffsetsMs, (SyncOffsets{{"bt", 190}, {"usb", 7}}));
    EXPECT_TRUE(control->status().pendingSyncOffsets.empty());
}

TEST_F(RemoteControlTest, AnOffsetTheServerDidNotAnswerStaysPendingAndIsAppliedWhenItAnswers) {
    select({"usb", "bt"});
    state->fuse();
    loop.runUntilIdle();
    hardware.failFunction(Function::createAggregateDevice, kAudioHardwareNotRunningError);
    control->setSyncOffset("bt", 180, record());
    loop.runUntilIdle();
    EXPECT_THAT(outcomes, ElementsAre(std::string(AppState::offsetUnansweredDescription)));
    // Kept, and said to be pending: the mix plays without it.
    EXPECT_EQ(control->status().syncOffsets, (SyncOffsets{{"bt", 180}}));
    EXPECT_EQ(control->status().pendingSyncOffsets, (SyncOffsets{{"bt", 180}}));
    EXPECT_TRUE(state->aggregate()->syncOffsetsMs.empty());

    // The server answers again: the mix is made with it, without being asked.
    hardware.clearFailures();
    hardware.reportDeviceListChange();
    loop.runUntilIdle();
    EXPECT_EQ(state->aggregate()->syncOffsetsMs, (SyncOffsets{{"bt", 180}}));
    EXPECT_TRUE(control->status().pendingSyncOffsets.empty());
    EXPECT_EQ(state->errorMessage(), std::nullopt);

    // Asking again for a value the mix does not play yet asks the server again, at once.
    hardware.failFunction(Function::createAggregateDevice, kAudioHardwareNotRunningError);
    control->setSyncOffset("bt", 200, record());
    loop.runUntilIdle();
    hardware.clearFailures();
    outcomes.clear();
    control->setSyncOffset("bt", 200, record());
    loop.runUntilIdle();
    EXPECT_THAT(outcomes, ElementsAre("done"));
    EXPECT_EQ(state->aggregate()->syncOffsetsMs, (SyncOffsets{{"bt", 200}}));
}

TEST_F(RemoteControlTest, StatusNamesTheTickedOutputsAndTheMix) {
    int observed = 0;
    defaults.setStringArray(DefaultsKeys::selectedUIDs, {"bt", "gone", "usb"});
    start();
    auto& remote = *control;
    remote.setStatusObserver([&] { ++observed; });
    state->fuse();
    loop.runUntilIdle();

    const auto status = remote.status();
    EXPECT_TRUE(status.sharing);
    EXPECT_FALSE(status.busy);
    EXPECT_THAT(status.selectedOutputs, ElementsAre("usb", "bt")); // list order; "gone" pruned
    EXPECT_THAT(status.mixMembers, ElementsAre("usb", "bt"));
    EXPECT_EQ(status.outputNames,
              (std::map<std::string, std::string>{
                  {"builtin", "Speakers"}, {"bt", "Headphones"}, {"usb", "USB DAC"}}));
    EXPECT_GT(observed, 0);

    // While the server is away nothing is listed, and the ticks still count.
    hardware.setServerReachable(false);
    loop.runPending();
    EXPECT_THAT(remote.status().selectedOutputs, ElementsAre("bt", "usb"));
    EXPECT_TRUE(remote.status().outputNames.empty());
}

TEST_F(RemoteControlTest, AMeasurementReportsOnceTheMixPlaysWithWhatItFound) {
    select({"usb", "bt"});
    control->setSharing(true, record());
    loop.runUntilIdle();
    room.place("usb", 20);
    room.place("bt", 220);

    std::vector<MeasurementReport> reports;
    const auto keep = [&reports](MeasurementReport report) { reports.push_back(report); };
    control->measureSync("usb_microphone", keep);
    control->measureSync("", keep); // one at a time
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].failure, RemoteControl::measuringText);

    loop.runUntilIdle();
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_EQ(reports[1].failure, std::nullopt);
    ASSERT_EQ(reports[1].outputs.size(), 2U);
    EXPECT_EQ(reports[1].outputs[1].uid, "bt");
    EXPECT_EQ(reports[1].outputs[1].offsetMs, 200U);
    EXPECT_EQ(reports[1].outputNames.at("bt"), "Headphones");
    EXPECT_EQ(state->aggregate()->syncOffsetsMs, (SyncOffsets{{"bt", 200}}));
    EXPECT_FALSE(state->busy());
    EXPECT_EQ(room.requests().front().inputUID, "usb_microphone");

    // Undo answers once the mix plays without the offset again; there is nothing more to undo.
    control->undoMeasurement(record());
    EXPECT_TRUE(outcomes.size() == 1);
    loop.runUntilIdle();
    EXPECT_THAT(outcomes, ElementsAre("done", "done"));
    EXPECT_TRUE(state->aggregate()->syncOffsetsMs.empty());
    control->undoMeasurement(record());
    EXPECT_EQ(outcomes.back(), RemoteControl::nothingToUndoText);

    // A cancel reports as such, and changes nothing.
    control->measureSync("", keep);
    loop.advance(std::chrono::milliseconds(1500));
    control->cancelMeasurement();
    ASSERT_EQ(reports.size(), 3U);
    EXPECT_EQ(reports[2].failure, OffsetMeasurement::cancelledDescription);
    EXPECT_TRUE(reports[2].outputs.empty());
    EXPECT_TRUE(state->syncOffsets().empty());
}

} // namespace
} // namespace echomesh
