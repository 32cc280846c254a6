/*
 * Checks the delay in milliseconds that each output can be given: how it is stored, how it reaches
 * a mix, and what a change does while sharing is on. The tests set offsets on the state, move the
 * virtual clock, and compare audioChanges(), the ordered list of what was done to the simulated
 * server. A mix takes its offsets when it is created, so a change for one of its members means a
 * second create and a switch from the old mix to the new one.
 */
#include "State/AppStateFixture.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Inside the tests this name hides the type echomesh::SyncOffsets, which is why that one is
// written with its namespace.
class SyncOffsets : public ThreeOutputsTest {
  protected:
    std::optional<std::map<std::string, std::int64_t>> storedOffsets() const {
        return defaults.integerDictionary(DefaultsKeys::syncOffsets, 0, longestSyncOffsetMs);
    }
};

// An offset of 0 is the same as none: usb goes from 40 to 0 and is then missing from both the
// state and the stored list.
TEST_F(SyncOffsets, AreKeptAsGivenAndGoWithEveryMix) {
    auto& appState = makeState();
    appState.setSyncOffset("bt", 183);
    appState.setSyncOffset("usb", 40);
    appState.setSyncOffset("usb", 0);
    appState.setSyncOffset("builtin", 2);
    appState.setSyncOffset("hdmi", 998);
    const echomesh::SyncOffsets expected{{"bt", 183}, {"builtin", 2}, {"hdmi", 998}};
    EXPECT_EQ(appState.syncOffsets(), expected);
    EXPECT_EQ(storedOffsets(),
              (std::map<std::string, std::int64_t>(expected.begin(), expected.end())));

    // The same value again writes nothing and tells nobody.
    const auto writes = defaults.writeCount();
    journal.clear();
    appState.setSyncOffset("bt", 183);
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_THAT(journal, IsEmpty());

    // A new run reads them back, and the mix is made with the members' offsets only.
    const auto kept = appState.syncOffsets();
    auto& next = makeState();
    EXPECT_EQ(next.syncOffsets(), kept);
    select({"bt", "builtin"});
    hardware.clearCalls();
    next.fuse();
    loop.runUntilIdle();
    // The stored offsets for hdmi stay out because it is not a member. A member without an offset
    // would be listed without a "+" part.
    EXPECT_THAT(audioChanges(), ElementsAre("create [builtin+2, bt+183] master builtin",
                                            "default " + uidOf(hardware.deviceIDs().back())));
    EXPECT_EQ(next.aggregate()->syncOffsetsMs,
              (echomesh::SyncOffsets{{"bt", 183}, {"builtin", 2}}));
}

// One bad entry rejects the whole list, so the valid 180 for bt is not taken either. The second
// list holds only integers, and there 5200 is what makes it unreadable.
TEST_F(SyncOffsets, AStoredListWithOneBadValueIsNotReadAtAllButKept) {
    defaults.setValue(DefaultsKeys::syncOffsets,
                      DefaultsDictionary{{"bt", std::int64_t{180}}, {"usb", std::string("late")}});
    EXPECT_THAT(makeState().syncOffsets(), IsEmpty());
    EXPECT_TRUE(defaults.unreadableKeys().contains(DefaultsKeys::syncOffsets));
    defaults.setValue(DefaultsKeys::syncOffsets,
                      DefaultsDictionary{{"bt", std::int64_t{180}}, {"usb", std::int64_t{5200}}});
    EXPECT_THAT(makeState().syncOffsets(), IsEmpty());
}

// The order matters: create, switch the default, destroy. The default output names an existing
// device at each step, and a failed create leaves the old mix untouched.
TEST_F(SyncOffsets, AChangeMakesTheMixAnewBeforeTheOldOneGoes) {
    auto& appState = fusedState({"bt", "builtin"});
    const auto old = appState.aggregate()->multiOutputDeviceID;

    appState.setSyncOffset("bt", 180);
    EXPECT_TRUE(appState.busy());
    loop.advance(AppState::fuseWait);
    const auto made = hardware.deviceIDs().back();
    EXPECT_THAT(audioChanges(),
                ElementsAre("create [builtin, bt+180] master builtin", "default " + uidOf(made),
                            "destroy " + std::to_string(old)));
    EXPECT_FALSE(appState.busy());
    EXPECT_EQ(appState.aggregate()->multiOutputDeviceID, made);
    EXPECT_EQ(appState.aggregate()->syncOffsetsMs, (echomesh::SyncOffsets{{"bt", 180}}));
    // Carried over from the old mix. The default at the moment of the change was the old mix
    // itself, which no longer exists when sharing ends.
    EXPECT_EQ(appState.aggregate()->originalDefaultUID, "builtin");
    EXPECT_EQ(appState.defaultDeviceUID(), uidOf(made));
    EXPECT_EQ(mixRecords.load()->deviceUIDs, std::vector<std::string>{uidOf(made)});
    EXPECT_EQ(mixRecords.load()->previousDefaultUID, "builtin");

    // An output outside the mix changes nothing on the server.
    hardware.clearCalls();
    appState.setSyncOffset("usb", 60);
    loop.runUntilIdle();
    EXPECT_THAT(audioChanges(), IsEmpty());

    // Switching off still gives the first default back and leaves nothing of ours.
    appState.reset();
    loop.runUntilIdle();
    EXPECT_EQ(hardware.defaultOutput(), speakers);
    EXPECT_EQ(mixRecords.load(), std::nullopt);
}

// Both changes arrive during the wait of the first fuse. That mix is finished without offsets,
// then a single new one takes 20 and 200 together, so there are two creates and not three.
TEST_F(SyncOffsets, AChangeWhileTheMixIsBeingMadeFollowsOnceItIsMade) {
    auto& appState = makeState();
    select({"bt", "builtin"});
    appState.fuse();
    loop.advance(100ms);
    appState.setSyncOffset("builtin", 20);
    appState.setSyncOffset("bt", 200);
    loop.runUntilIdle();
    EXPECT_THAT(audioChanges(),
                ElementsAre("create [builtin, bt] master builtin", ::testing::StartsWith("default"),
                            "create [builtin+20, bt+200] master builtin",
                            ::testing::StartsWith("default"), ::testing::StartsWith("destroy")));
    EXPECT_EQ(appState.aggregate()->syncOffsetsMs,
              (echomesh::SyncOffsets{{"bt", 200}, {"builtin", 20}}));
}

TEST_F(SyncOffsets, AMixThatCannotBeMadeAnewPlaysOnAsItWas) {
    auto& appState = fusedState({"bt", "builtin"});
    const auto mix = *appState.aggregate();
    // Creating is the first step of a change, so when it fails neither the default output nor the
    // old mix has been touched.
    hardware.failFunction(Function::createAggregateDevice, kAudioHardwareIllegalOperationError);
    appState.setSyncOffset("bt", 180);
    loop.runUntilIdle();
    EXPECT_EQ(appState.aggregate(), mix);
    EXPECT_EQ(hardware.defaultOutput(), mix.multiOutputDeviceID);
    EXPECT_TRUE(appState.errorMessage().has_value());
    EXPECT_FALSE(appState.busy());
    // The offset is kept, and the next mix made has it.
    EXPECT_EQ(appState.syncOffsets().at("bt"), 180U);
}

} // namespace
} // namespace echomesh
