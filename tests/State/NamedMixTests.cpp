/*
 * Checks how mixes of outputs are named, stored, saved and played again under their names. The
 * first two tests call the free functions directly: one cleans a name, the others turn mixes into
 * flat rows and back. The fixture tests go through AppState, where saving takes the ticked outputs
 * with their volumes and offsets, and playing puts them back and shares. A second makeState call
 * stands for a restart, since what it shows must have come from the stored defaults. Changes to
 * hardware and sharing are finished by running the loop, so the checks on them come after
 * runUntilIdle.
 */
#include "State/AppStateFixture.h"
#include "State/NamedMix.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(NamedMixNames, AreOnePlainLineOfAtMostFortyCharactersTrimmed) {
    // Each text is paired with the name kept from it, or nullopt where it is refused. The limit
    // counts characters, not bytes: three "é" and 37 "e" make 40 characters in 43 bytes and are
    // kept, while 41 "x" are refused. Length is not cut down to fit.
    const struct {
        std::string text;
        std::optional<std::string> kept;
    } cases[] = {
        {"Living room", "Living room"},
        {"  Küche \t", "Küche"},
        {"غرفة المعيشة", "غرفة المعيشة"},
        {"<b>Bold</b> & \"quotes\"", "<b>Bold</b> & \"quotes\""}, // plain text, kept as typed
        {std::string(40, 'x'), std::string(40, 'x')},
        {"\u00e9\u00e9\u00e9" + std::string(37, 'e'), "\u00e9\u00e9\u00e9" + std::string(37, 'e')},
        {std::string(41, 'x'), std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"two\nlines", std::nullopt},
        {"bell\a", std::nullopt},
        {"\u202Eevil", std::nullopt},      // a bidirectional override
        {"line\u2028break", std::nullopt}, // a line separator
        {"bad \xC3", std::nullopt},        // cut-off UTF-8
    };
    for (const auto& [text, kept] : cases) {
        EXPECT_EQ(mixNameFrom(text), kept) << text;
    }
}

TEST(NamedMixRecords, RoundTripAndRefuseRowsThatAreNotTheirs) {
    // The values sit at the edges of what a row can hold: volumes 0.0 and 1.0, offsets 0 and 5000,
    // and one volume that is not set. That one has to come back unset rather than as a number.
    const std::vector<NamedMix> mixes{
        {"Living room", {{"speakers", 0.8F, 0}, {"bt", std::nullopt, 180}}},
        {"Desk", {{"usb", 1.0F, 0}, {"hdmi", 0.0F, 5000}}},
    };
    const auto records = namedMixRecords(mixes);
    // There is one row per output, not per mix: two mixes of two outputs give 2 + 2 = 4.
    EXPECT_EQ(records.size(), 4U);
    EXPECT_TRUE(std::all_of(records.begin(), records.end(), isNamedMixRecord));
    EXPECT_EQ(namedMixesFrom(records), mixes);

    // Starts from a row that is valid by itself, so that a refusal below can be put down to the
    // one entry a case changes. insert_or_assign lets a case replace "mix" or "output" as well as
    // add a key; a plain insert would leave the good value standing.
    const auto row = [](DefaultsDictionary extra) {
        DefaultsDictionary record{{"mix", std::string("Desk")}, {"output", std::string("usb")}};
        for (auto& [key, value] : extra) {
            record.insert_or_assign(key, value);
        }
        return record;
    };
    // A whole number is accepted as a volume, so a stored 1 reads like 1.0.
    EXPECT_TRUE(isNamedMixRecord(row({{"volume", std::int64_t{1}}})));
    // These are wrong in range (1.5, and 5001 just past the 5000 allowed above), in type, in the
    // name, by an unknown key, or by a missing mix name. The untrimmed " Desk" is refused, not
    // repaired.
    for (const auto& bad : {
             row({{"volume", 1.5}}),
             row({{"volume", std::string("loud")}}),
             row({{"syncOffsetMs", std::int64_t{5001}}}),
             row({{"syncOffsetMs", 12.5}}),
             row({{"mix", std::string(" Desk")}}), // a name as no one could have saved it
             row({{"mix", std::string("a\nb")}}),
             row({{"output", std::string()}}),
             row({{"output", std::int64_t{3}}}),
             row({{"colour", std::string("red")}}),
             DefaultsDictionary{{"output", std::string("usb")}},
         }) {
        EXPECT_FALSE(isNamedMixRecord(bad));
    }
    // An output listed twice in a mix counts once.
    EXPECT_THAT(namedMixesFrom({row({}), row({{"volume", 0.5}})}),
                ElementsAre(NamedMix{"Desk", {{"usb", std::nullopt, 0}}}));
}

// The outputs are in place before a test begins, but the state is left to each test, because one
// of them has to fill the defaults before makeState reads them.
class NamedMixes : public StandardOutputsTest {
  protected:
    void SetUp() override { addStandardOutputs(); }

    std::vector<std::string> namesOf(const AppState& appState) const {
        std::vector<std::string> names;
        for (const auto& mix : appState.namedMixes()) {
            names.push_back(mix.name);
        }
        return names;
    }
};

TEST_F(NamedMixes, SaveKeepsTheTickedOutputsWithTheirVolumesAndOffsetsAndSurvivesARestart) {
    auto& appState = makeState();
    // saveMix answers with the text of the refusal, or nullopt when it has saved. Nothing is
    // ticked yet, so there are too few outputs.
    EXPECT_EQ(appState.saveMix("Desk"), translated("AppState", AppState::tooFewToSaveText));
    select({"usb", "bt"});
    appState.setVolume("bt", 0.4F);
    appState.setVolume("usb", 1.7F); // kept as the slider can give it
    appState.setSyncOffset("bt", 180);
    EXPECT_EQ(appState.saveMix("  Desk "), std::nullopt);
    // The volume of 1.7 set above is expected back as 1.0, and the name without its surrounding
    // spaces.
    const NamedMix desk{"Desk", {{"usb", 1.0F, 0}, {"bt", 0.4F, 180}}};
    EXPECT_THAT(appState.namedMixes(), ElementsAre(desk));

    // The same name again replaces it; a bad name is refused with why.
    select({"builtin"});
    EXPECT_EQ(appState.saveMix("Desk"), std::nullopt);
    // select adds to what is ticked: usb and bt are still there, so builtin makes three. The same
    // count shows that the saved mix was replaced whole.
    EXPECT_EQ(appState.namedMixes().front().outputs.size(), 3U);
    EXPECT_EQ(appState.saveMix("a\nb"), translated("AppState", AppState::mixNameInvalidText));

    EXPECT_EQ(appState.renameMix("Desk", "Office"), std::nullopt);
    select({"hdmi"});
    EXPECT_EQ(appState.saveMix("Living room"), std::nullopt);
    // A rename may not take a name in use, and the next line shows that it needs an existing mix
    // to start from.
    EXPECT_NE(appState.renameMix("Office", "Living room"), std::nullopt);
    EXPECT_NE(appState.renameMix("Nowhere", "Else"), std::nullopt);
    // Office is still first, so the rename kept the mix in its place, and neither refused rename
    // left a trace in what was stored.
    EXPECT_THAT(namesOf(makeState()), ElementsAre("Office", "Living room"));

    // Goes through state rather than appState, because appState came from the earlier makeState
    // call.
    state->deleteMix("Office");
    EXPECT_THAT(namesOf(*state), ElementsAre("Living room"));
    EXPECT_THAT(namesOf(makeState()), ElementsAre("Living room"));
}

TEST_F(NamedMixes, AStoredTableWithOneBadRowIsNotReadAtAllButKept) {
    // The first row is good and the second has a number for its output. The table must be set
    // before makeState, so that the new state meets it while reading.
    defaults.setRecords(DefaultsKeys::savedMixes,
                        {{{"mix", std::string("Desk")}, {"output", std::string("usb")}},
                         {{"mix", std::string("Desk")}, {"output", std::int64_t{4}}}});
    EXPECT_THAT(makeState().namedMixes(), IsEmpty());
    EXPECT_TRUE(defaults.unreadableKeys().contains(DefaultsKeys::savedMixes));
}

TEST_F(NamedMixes, PlayingOneTicksItsConnectedOutputsAndShares) {
    auto& appState = makeState();
    select({"usb", "bt", "hdmi"});
    appState.setVolume("bt", 0.3F);
    appState.setSyncOffset("bt", 150);
    ASSERT_EQ(appState.saveMix("Living room"), std::nullopt);
    // Volume, offset and ticks are all moved away from what was saved. Otherwise the checks after
    // playMix would pass even if it restored nothing.
    appState.setVolume("bt", 0.9F);
    appState.setSyncOffset("bt", 0);
    appState.toggle("usb");
    appState.toggle("builtin");

    // The monitor is unplugged meanwhile: the others play.
    hardware.removeDevice(*hardware.deviceWithUID("hdmi"));
    loop.runUntilIdle();
    appState.playMix("Living room");
    loop.runUntilIdle();
    ASSERT_TRUE(appState.aggregate().has_value()) << appState.errorMessage().value_or("");
    EXPECT_THAT(appState.aggregate()->deviceUIDs, ElementsAre("usb", "bt"));
    // Offsets of zero are left out, so usb does not appear.
    EXPECT_EQ(appState.aggregate()->syncOffsetsMs, (SyncOffsets{{"bt", 150}}));
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("bt", "usb"));
    EXPECT_FLOAT_EQ(appState.liveVolumes().at("bt").volume, 0.3F);
    // Compared by address: the result points into namedMixes. The mix counts as playing although
    // its hdmi output is gone.
    EXPECT_EQ(appState.playingNamedMix(), &appState.namedMixes().front());

    // With only one output of it left, it cannot play, and says so.
    appState.reset();
    // Sharing is ended before usb goes. With hdmi already removed, bt is then the one output left,
    // and a mix needs two.
    loop.runUntilIdle();
    hardware.removeDevice(*hardware.deviceWithUID("usb"));
    loop.runUntilIdle();
    appState.playMix("Living room");
    loop.runUntilIdle();
    EXPECT_EQ(appState.aggregate(), std::nullopt);
    EXPECT_THAT(appState.errorMessage().value_or(""), ::testing::HasSubstr("Living room"));
    appState.playMix("Nowhere");
    EXPECT_THAT(appState.errorMessage().value_or(""), ::testing::HasSubstr("Nowhere"));
}

TEST_F(NamedMixes, PlayingAnotherWhileSharingHasTheNewMixTakeOverBeforeTheOldGoes) {
    auto& appState = makeState();
    select({"usb", "bt"});
    ASSERT_EQ(appState.saveMix("Desk"), std::nullopt);
    fusedState({"builtin"});
    const auto old = appState.aggregate()->multiOutputDeviceID;
    // The shared outputs include builtin, which Desk does not have, so no named mix matches yet.
    ASSERT_EQ(appState.playingNamedMix(), nullptr);
    appState.setSyncOffset("usb", 0); // nothing to make anew

    appState.playMix("Desk");
    loop.runUntilIdle();
    // The newest device is the last one listed, which makes it the shared device just created.
    const auto made = hardware.deviceIDs().back();
    // The order matters: the new device is made and becomes the default before the old one is
    // destroyed, so the default never points at a device that is gone.
    EXPECT_THAT(audioChanges(), ElementsAre("create [usb, bt] master usb", "default " + uidOf(made),
                                            "destroy " + std::to_string(old)));
    EXPECT_EQ(appState.aggregate()->multiOutputDeviceID, made);
    // The default to go back to is still the output from before sharing, not the shared device
    // that was replaced.
    EXPECT_EQ(appState.aggregate()->originalDefaultUID, "builtin");
    EXPECT_FALSE(appState.busy());
    EXPECT_EQ(appState.playingNamedMix(), &appState.namedMixes().front());
    EXPECT_EQ(stateChangedPosts, 1);

    // Picked again while it plays: nothing is made anew.
    hardware.clearCalls();
    appState.playMix("Desk");
    loop.runUntilIdle();
    EXPECT_THAT(audioChanges(), IsEmpty());
}

} // namespace
} // namespace echomesh
