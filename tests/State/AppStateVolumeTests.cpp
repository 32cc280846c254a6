#include "State/AppStateFixture.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Built-in speakers and Bluetooth headphones with software volume; mixes that have a volume of
// their own, as the sound server's combined sink does.
class Volumes : public AppStateTest {
  protected:
    void SetUp() override {
        speakers = addOutput("builtin", "Speakers");
        headphones = addOutput("bt", "Headphones", TransportType::bluetooth);
        hardware.makeDefaultOutput(speakers);
        auto& mix = hardware.aggregateTemplate();
        mix.volumes = {{0, {}}, {1, {}}, {2, {}}};
        mix.muted = false;
    }

    // As another mixer, or the keyboard's volume keys, would.
    void setElsewhere(AudioObjectID device, float volume, bool muted = false) {
        hardware.changeDevice(device, [&](SimulatedDevice& changed) {
            for (auto& [element, channel] : changed.volumes) {
                channel.scalar = volume;
            }
            changed.muted = muted;
        });
    }

    std::vector<std::string> volumeWrites() const {
        auto changes = audioChanges();
        std::erase_if(changes,
                      [](const std::string& change) { return !change.starts_with("volume"); });
        return changes;
    }

    std::size_t muteWrites() const {
        std::size_t count = 0;
        for (const auto& call : hardware.calls(Function::setPropertyData)) {
            count += call.address.mSelector == kAudioDevicePropertyMute ? 1 : 0;
        }
        return count;
    }

    AudioObjectID speakers = 0;
    AudioObjectID headphones = 0;
};

TEST_F(Volumes, AChangeElsewhereShowsInItsTurnAndIsNeitherWrittenBackNorStoredOutsideTheMix) {
    auto& appState = makeState();
    EXPECT_EQ(appState.liveVolumes().at("bt"), (DeviceVolume{1.0F, false}));
    journal.clear();

    setElsewhere(headphones, 0.25F, true);
    EXPECT_THAT(journal, IsEmpty()); // the hardware's report comes in a later turn
    loop.runUntilIdle();
    EXPECT_THAT(journal, ElementsAre("liveVolumes"));
    EXPECT_EQ(appState.liveVolumes().at("bt"), (DeviceVolume{0.25F, true}));
    EXPECT_EQ(appState.liveVolumes().at("builtin"), (DeviceVolume{1.0F, false}));
    // Not a member of a mix: the stored volume is the one a mix applies, and stays.
    EXPECT_THAT(appState.deviceVolumes(), IsEmpty());
    EXPECT_THAT(hardware.calls(Function::setPropertyData), IsEmpty());
}

TEST_F(Volumes, AMemberChangedElsewhereKeepsItsNewVolumeForTheNextMix) {
    auto& appState = fusedState({"builtin", "bt"});
    setElsewhere(headphones, 0.4F);
    loop.runUntilIdle();
    EXPECT_FLOAT_EQ(appState.deviceVolumes().at("bt"), 0.4F);
    EXPECT_FLOAT_EQ(defaults.floatDictionary(DefaultsKeys::deviceVolumes)->at("bt"), 0.4F);
    EXPECT_THAT(hardware.calls(Function::setPropertyData), IsEmpty());

    // A drag is heard as it moves and stored once, where it ends; the program's own writes
    // coming back are no change made elsewhere.
    const auto writes = defaults.writeCount();
    for (const auto volume : {0.5F, 0.55F, 0.6F}) {
        appState.playVolume("bt", volume);
        loop.runUntilIdle();
        EXPECT_EQ(appState.liveVolumes().at("bt").volume, volume);
    }
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_FLOAT_EQ(appState.deviceVolumes().at("bt"), 0.4F);
    appState.setVolume("bt", 0.6F);
    loop.runUntilIdle();
    EXPECT_EQ(defaults.writeCount(), writes + 1);
    EXPECT_FLOAT_EQ(appState.deviceVolumes().at("bt"), 0.6F);
}

TEST_F(Volumes, MovingAMutedOutputsSliderUnmutesIt) {
    auto& appState = fusedState({"builtin", "bt"});
    setElsewhere(headphones, 0.3F, true);
    loop.runUntilIdle();
    appState.setVolume("bt", 0.5F);
    loop.runUntilIdle();
    EXPECT_EQ(appState.liveVolumes().at("bt"), (DeviceVolume{0.5F, false}));
    EXPECT_EQ(muteWrites(), 1U);
    appState.setVolume("bt", 0.7F); // not muted any more: no second unmute
    EXPECT_EQ(muteWrites(), 1U);
}

TEST_F(Volumes, TheMixVolumeScalesTheMixAndLeavesTheMembersBalance) {
    auto& appState = makeState();
    appState.setVolume("bt", 0.0F); // a member at 0 stays there
    appState.setVolume("builtin", 0.8F);
    struct Case {
        float set;
        float stored;
    };
    for (const auto& [set, stored] : {Case{0.5F, 0.5F}, Case{0.0F, 0.0F}, Case{1.0F, 1.0F},
                                      Case{1.5F, 1.0F}, Case{-0.2F, 0.0F}}) {
        appState.setMixVolume(set);
        EXPECT_EQ(appState.storedMixVolume(), stored) << set;
    }
    EXPECT_EQ(appState.mixVolume(), std::nullopt); // no mix to set yet

    appState.setMixVolume(0.3F);
    fusedState({"builtin", "bt"});
    const auto mix = appState.aggregate()->multiOutputDeviceID;
    // Made at the stored mix volume, before it became the default output.
    EXPECT_EQ(appState.mixVolume(), (DeviceVolume{0.3F, false}));
    EXPECT_EQ(appState.liveVolumes().at("bt").volume, 0.0F);
    EXPECT_EQ(appState.liveVolumes().at("builtin").volume, 0.8F);

    appState.setMixVolume(0.6F);
    loop.runUntilIdle();
    EXPECT_THAT(volumeWrites(),
                ElementsAre("volume " + uidOf(mix) + " 0=0.6", "volume " + uidOf(mix) + " 1=0.6",
                            "volume " + uidOf(mix) + " 2=0.6"));
    EXPECT_EQ(appState.mixVolume()->volume, 0.6F);

    // The desktop's volume keys change the default output, which is the mix: followed, and
    // the next mix starts there.
    hardware.clearCalls();
    setElsewhere(mix, 0.45F, true);
    loop.runUntilIdle();
    EXPECT_EQ(appState.mixVolume(), (DeviceVolume{0.45F, true}));
    EXPECT_FLOAT_EQ(*defaults.floatValue(DefaultsKeys::mixVolume), 0.45F);
    EXPECT_THAT(volumeWrites(), IsEmpty());
    appState.setMixVolume(0.45F);
    EXPECT_EQ(muteWrites(), 1U);
}

TEST_F(Volumes, AStoredMixVolumeThatIsNoNumberOrOutOfRangeIsReadSafely) {
    defaults.setValue(DefaultsKeys::mixVolume, std::string("loud"));
    EXPECT_EQ(makeState().storedMixVolume(), 1.0F);
    EXPECT_TRUE(defaults.unreadableKeys().contains(DefaultsKeys::mixVolume));
    defaults.setValue(DefaultsKeys::mixVolume, 7.0);
    EXPECT_EQ(makeState().storedMixVolume(), 1.0F);
    defaults.setValue(DefaultsKeys::mixVolume, std::int64_t{0});
    EXPECT_EQ(makeState().storedMixVolume(), 0.0F);
}

} // namespace
} // namespace echomesh
