/*
 * Checks the measurement that plays on each output of a mix in turn, hears how late it sounds and
 * sets the sync offsets to match. A simulated room supplies the delays and counts the takes, and
 * fake players record being paused and resumed. Starting either refuses at once or pauses the
 * players and begins; the takes then go on only as the loop is run or advanced. When it ends,
 * results and offsets are read from the measurement and the state. The stopped runs must leave the
 * offsets alone, and whatever was paused must play again.
 */
#include "Services/Simulated/SimulatedRoom.h"
#include "State/AppStateFixture.h"
#include "State/OffsetMeasurement.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Players that pause when asked, and remember it.
class FakePlayers : public MediaPlayers {
  public:
    // Hands over the playing list and leaves it empty, so a second pause would return nothing and
    // log "pause 0". The names returned are what the measurement has to give back to play.
    std::vector<std::string> pausePlaying() override {
        auto paused = std::exchange(playing, {});
        log.push_back("pause " + std::to_string(paused.size()));
        return paused;
    }
    void play(const std::vector<std::string>& players) override {
        playing.insert(playing.end(), players.begin(), players.end());
        log.push_back("play " + std::to_string(players.size()));
    }

    std::vector<std::string> playing{"org.mpris.MediaPlayer2.music"};
    std::vector<std::string> log;
};

// A mix of the USB DAC, the speakers and the headphones in a room where the headphones sound
// 180 ms and the DAC 30 ms after the speakers.
class Measurement : public ThreeOutputsTest {
  protected:
    // The mix must be shared before the measurement is used, since it works on the members of the
    // state's current mix. The delays in the room are absolute: 12, 42 and 192 ms. Only their
    // differences matter: 42 - 12 = 30 for the DAC and 192 - 12 = 180 for the headphones.
    void SetUp() override {
        ThreeOutputsTest::SetUp();
        hardware.addDevice(SimulatedAudioHardware::inputOnlyDevice("usb_microphone", "Mic"));
        room.place("builtin", 12);
        room.place("usb", 42);
        room.place("bt", 192);
        fusedState({"usb", "builtin", "bt"});
        measurement = std::make_unique<OffsetMeasurement>(*state, room, players);
        // Notes each step once, however often observers are told about it, by comparing it with
        // the last one noted. Outputs and takes are counted from 0 in the progress and from 1 in
        // the text, as in "usb 1/3 take 1".
        measurement->addObserver([this] {
            if (const auto& progress = measurement->progress()) {
                const auto step = progress->outputUID + " " + std::to_string(progress->output + 1) +
                                  "/" + std::to_string(progress->outputs) + " take " +
                                  std::to_string(progress->take + 1);
                if (steps.empty() || steps.back() != step) {
                    steps.push_back(step);
                }
            }
        });
    }

    // The measurement was built on the state, so it has to go before the base class takes down its
    // own things.
    void TearDown() override {
        measurement.reset();
        ThreeOutputsTest::TearDown();
    }

    // What the measurement found, per output: "uid late offset" or "uid not heard offset".
    std::vector<std::string> results() const {
        std::vector<std::string> texts;
        for (const auto& result : measurement->results()) {
            texts.push_back(result.uid + " " +
                            (result.lateByMs ? std::to_string(std::lround(*result.lateByMs))
                                             : std::string("not heard")) +
                            " " + std::to_string(result.offsetMs));
        }
        return texts;
    }

    SimulatedRoom room{loop};
    FakePlayers players;
    // Declared after room and players, which it is given, so that it would also be destroyed
    // before them.
    std::unique_ptr<OffsetMeasurement> measurement;
    std::vector<std::string> steps;
};

TEST_F(Measurement, PlaysOnEachOutputInTurnAndSetsEveryOffsetFromWhatWasHeard) {
    measurement->start("usb_microphone");
    // Checked before the loop runs: the players are already paused when start returns, ahead of
    // the first take.
    EXPECT_TRUE(measurement->measuring());
    EXPECT_TRUE(measurement->pausedPlayers());
    EXPECT_THAT(players.playing, IsEmpty());
    loop.runUntilIdle();

    EXPECT_FALSE(measurement->measuring());
    EXPECT_EQ(measurement->failure(), std::nullopt);
    std::vector<std::string> expected;
    // The outputs are taken in the order they have in the mix, and all takes of one are finished
    // before the next begins.
    for (const auto& [uid, output] : {std::pair{"usb", 1}, {"builtin", 2}, {"bt", 3}}) {
        for (int take = 1; take <= OffsetMeasurement::takesPerOutput; ++take) {
            expected.push_back(std::string(uid) + " " + std::to_string(output) + "/3 take " +
                               std::to_string(take));
        }
    }
    EXPECT_EQ(steps, expected);
    ASSERT_EQ(room.requests().size(), 3U * OffsetMeasurement::takesPerOutput);
    for (const auto& request : room.requests()) {
        EXPECT_EQ(request.inputUID, "usb_microphone");
    }
    // The earliest output, builtin, is the zero that the others are measured from.
    EXPECT_THAT(results(), ElementsAre("usb 30 30", "builtin 0 0", "bt 180 180"));
    // Music plays again, and the mix is made once with every offset.
    EXPECT_THAT(players.log, ElementsAre("pause 1", "play 1"));
    // An offset of 0 is not kept, so builtin has no entry.
    EXPECT_EQ(state->syncOffsets(), (SyncOffsets{{"bt", 180}, {"usb", 30}}));
    EXPECT_EQ(state->aggregate()->syncOffsetsMs, (SyncOffsets{{"bt", 180}, {"usb", 30}}));
    // A single create shows that the offsets were set together; setting them one by one would
    // remake the shared device for each.
    EXPECT_THAT(audioChanges(),
                ElementsAre("create [usb+30, builtin, bt+180] master usb",
                            ::testing::StartsWith("default"), ::testing::StartsWith("destroy")));

    // Undo gives the offsets back as they were: none.
    ASSERT_TRUE(measurement->canUndo());
    measurement->undo();
    loop.runUntilIdle();
    EXPECT_FALSE(measurement->canUndo());
    EXPECT_THAT(state->syncOffsets(), IsEmpty());
    EXPECT_THAT(state->aggregate()->syncOffsetsMs, IsEmpty());
}

TEST_F(Measurement, AnOutputNotHeardKeepsItsOffset) {
    // An offset set by hand beforehand, to tell "left as it was" from "set to 0".
    state->setSyncOffset("bt", 75);
    loop.runUntilIdle();
    room.takeOut("bt");
    measurement->start();
    loop.runUntilIdle();
    // The two outputs that were heard are still compared with each other, while the silent one
    // reports the offset it already had.
    EXPECT_THAT(results(), ElementsAre("usb 30 30", "builtin 0 0", "bt not heard 75"));
    EXPECT_EQ(state->syncOffsets(), (SyncOffsets{{"bt", 75}, {"usb", 30}}));
    EXPECT_EQ(room.requests().front().inputUID, "");

    // With one output heard there is nothing to compare: nothing changes.
    room.takeOut("builtin");
    room.takeOut("usb");
    room.place("bt", 100);
    measurement->start();
    loop.runUntilIdle();
    EXPECT_EQ(measurement->failure(), OffsetMeasurement::tooFewHeardDescription);
    // The one output heard is 0 ms late compared with itself, yet its 75 stays. The offsets shown
    // are those in force, not new ones.
    EXPECT_THAT(results(), ElementsAre("usb not heard 30", "builtin not heard 0", "bt 0 75"));
    EXPECT_EQ(state->syncOffsets(), (SyncOffsets{{"bt", 75}, {"usb", 30}}));
    // Undo still goes back to before the measurement that set something.
    measurement->undo();
    loop.runUntilIdle();
    // The failed second run has not replaced what undo remembers. The 30 set for usb by the first
    // run goes, and the 75 from before it stays.
    EXPECT_EQ(state->syncOffsets(), (SyncOffsets{{"bt", 75}}));
}

// How a measurement is stopped midway, and what it then says.
struct Stop {
    enum class By { cancel, failingInput, memberGone, switchOff };
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    By by;
    std::string failure;
};

class MeasurementStop : public Measurement, public ::testing::WithParamInterface<Stop> {
  protected:
    void interrupt(Stop::By by) {
        switch (by) {
        case Stop::By::cancel:
            measurement->cancel();
            break;
        case Stop::By::failingInput:
            // Nothing is stopped here directly. The measurement learns of the failure from a take,
            // which is why one more request is allowed for this case below.
            room.setFailing(true);
            break;
        case Stop::By::memberGone:
            hardware.removeDevice(*manager.deviceIDForUID("bt"));
            // Removing the device changes the hardware; the refresh has the state look again, and
            // the measurement ends because its mix has changed.
            state->refresh();
            break;
        case Stop::By::switchOff:
            state->reset();
            break;
        }
    }
};

TEST_P(MeasurementStop, ChangesNoOffset) {
    measurement->start();
    // Far enough for a take to have been requested, but not for the measurement to finish. Running
    // until idle here would complete it and leave nothing to stop.
    loop.advance(2500ms);
    const auto takes = room.requests().size();
    interrupt(GetParam().by);
    loop.runUntilIdle();
    EXPECT_FALSE(measurement->measuring());
    EXPECT_EQ(measurement->failure(), GetParam().failure);
    EXPECT_THAT(measurement->results(), IsEmpty());
    // No offset was set, so there is nothing to go back to.
    EXPECT_FALSE(measurement->canUndo());
    EXPECT_THAT(state->syncOffsets(), IsEmpty());
    EXPECT_THAT(players.log, ElementsAre("pause 1", "play 1"));
    // No take is begun after the stop, and none is left under way; a failed input fails the
    // take that was under way, or the next one.
    EXPECT_LE(room.requests().size(), takes + (GetParam().by == Stop::By::failingInput ? 1U : 0U));
    EXPECT_FALSE(room.takeUnderWay());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MeasurementStop,
    ::testing::Values(
        Stop{"Cancelled", Stop::By::cancel, OffsetMeasurement::cancelledDescription},
        Stop{"InputFails", Stop::By::failingInput, OffsetMeasurement::probeFailedDescription},
        Stop{"MemberGoes", Stop::By::memberGone, OffsetMeasurement::mixChangedDescription},
        Stop{"SwitchedOff", Stop::By::switchOff, OffsetMeasurement::mixChangedDescription}),
    [](const ::testing::TestParamInfo<Stop>& stop) { return std::string(stop.param.name); });

TEST_F(Measurement, NeedsAWholeMixOfTwoOrMoreOutputs) {
    hardware.removeDevice(*manager.deviceIDForUID("bt"));
    state->refresh();
    // Both refusals come straight from start, with no loop run between. The first mix still exists
    // but lacks a member; after the reset there is no mix at all, which gives a different text.
    measurement->start();
    EXPECT_FALSE(measurement->measuring());
    EXPECT_EQ(measurement->failure(), OffsetMeasurement::memberGoneDescription);

    state->reset();
    loop.runUntilIdle();
    measurement->start();
    EXPECT_FALSE(measurement->measuring());
    EXPECT_EQ(measurement->failure(), OffsetMeasurement::needsMixDescription);
    // A refused start neither asks for a take nor touches the players.
    EXPECT_THAT(room.requests(), IsEmpty());
    EXPECT_THAT(players.log, IsEmpty());
}

TEST_F(Measurement, ARefusalAnswersForItselfAtOnceAndNamesTheInput) {
    // The monitor of an output outside the mix hears what that output plays: an input too.
    addOutput("hdmi", "Monitor", TransportType::hdmi, 48000);
    state->refresh();
    // This run is accepted because hdmi is not in the mix. It also leaves results behind, which
    // the refusals below must clear.
    measurement->start("hdmi.monitor");
    EXPECT_TRUE(measurement->measuring());
    loop.runUntilIdle();
    ASSERT_FALSE(measurement->results().empty());
    // Emptied, and the takes counted, so that the checks in the loop see only what a refusal does.
    players.log.clear();
    const auto takes = room.requests().size();

    // The marks around the input's name are Unicode isolates. They keep a name written right to
    // left from reordering the sentence around it.
    const std::pair<const char*, std::string> refused[] = {
        {"headset_mic",
         "There is no input called \"\u2068headset_mic\u2069\"; the inputs are listed under "
         "Sync in the panel. Nothing was changed."},
        {"bt.monitor", "\"\u2068bt.monitor\u2069\" is what an output of the mix plays, not what a "
                       "microphone hears; choose an input that hears the room. Nothing was "
                       "changed."},
    };
    for (const auto& [input, failure] : refused) {
        SCOPED_TRACE(input);
        measurement->start(input);
        // Refused before anything plays or waits, and the last measurement's results are not
        // this one's.
        EXPECT_FALSE(measurement->measuring());
        EXPECT_EQ(measurement->failure(), failure);
        EXPECT_THAT(measurement->results(), IsEmpty());
        EXPECT_EQ(room.requests().size(), takes);
        EXPECT_THAT(players.log, IsEmpty());
    }
}

TEST_F(Measurement, AnInputThatHearsNothingIsNamedAsTheLikelyCause) {
    // No output is placed in this second room, so nothing is heard at all. That is told apart from
    // hearing too few outputs, and the text points to the input instead.
    SimulatedRoom quiet{loop};
    OffsetMeasurement deaf(*state, quiet, players);
    deaf.start("usb_microphone");
    loop.runUntilIdle();
    EXPECT_EQ(deaf.failure(), OffsetMeasurement::silentInputDescription);
    EXPECT_THAT(state->syncOffsets(), IsEmpty());
}

TEST_F(Measurement, EndingMidwayLetsThePlayersPlayAgain) {
    measurement->start();
    loop.advance(1500ms);
    // Destroying the measurement must do what an ordinary end does: resume the players and drop
    // the take under way. The reset in TearDown then finds nothing left to destroy.
    measurement.reset();
    EXPECT_THAT(players.log, ElementsAre("pause 1", "play 1"));
    EXPECT_FALSE(room.takeUnderWay());
}

} // namespace
} // namespace echomesh
