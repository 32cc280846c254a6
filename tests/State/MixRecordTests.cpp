/*
 * Checks the record that lets a later start undo a mix left behind by a killed program. The first
 * tests write and read the file stores for mixes and for player changes, with awkward names and
 * with things at the path that are no record. The fixture tests then run the state against the
 * simulated server, drop it at a chosen point and call undoLeftoverMix(), which has only the
 * record and the server's devices to go by. The record is there before the default output is
 * changed, notes whether the mix held the default, and goes once everything is undone.
 */
#include "Services/Snapcast/PlayerChangeStore.h"
#include "State/AppStateFixture.h"
#include "State/LeftoverMix.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

TEST(FileMixRecordStore, KeepsWhatItWasGivenWhateverTheNames) {
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("echomesh-record-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // The seed can be the same in two runs, so a folder left by an interrupted run has to go
    // first.
    std::filesystem::remove_all(folder);
    // The "state" folder does not exist yet: the first save has to create it.
    FileMixRecordStore store(folder / "state" / "mix-record");
    EXPECT_EQ(store.load(), std::nullopt);

    // The name already contains "%20", which must come back as those three characters and not as a
    // space. The tab and the newline must not split the record.
    const MixRecord odd{"alsa%20output\tx\ny", {"com.echomesh.multioutput.1", "b%"}, true};
    store.save(odd);
    EXPECT_EQ(FileMixRecordStore(folder / "state" / "mix-record").load(), odd);
    // An empty record is still a record: load() returns it, and not nullopt as after clear().
    // Nothing of the longer record before it may remain.
    store.save({"", {}, false});
    EXPECT_EQ(store.load(), (MixRecord{"", {}, false}));
    // Nothing written aside is left over.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "state"), {}), 1);
    store.clear();
    EXPECT_EQ(store.load(), std::nullopt);
    std::filesystem::remove_all(folder);

    ::setenv("XDG_STATE_HOME", "/somewhere/state", 1);
    EXPECT_EQ(FileMixRecordStore::defaultPath(), "/somewhere/state/echomesh/mix-record");
    ::unsetenv("XDG_STATE_HOME");
}

TEST(FilePlayerChangeStore, KeepsWhatItWasGivenWhateverTheNames) {
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("echomesh-players-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(folder);
    const auto path = folder / "other-rooms-record";
    FilePlayerChangeStore store(path);
    EXPECT_EQ(store.load(), std::nullopt);
    // Written as it is, the second name would break into a line of its own that reads as a latency
    // of 5 for "x". The names have to be escaped for the record to come back equal.
    const PlayerChanges odd{"[::1]:1705",
                            {{"02:42:ac\t%41", -20}, {"kitchen\nlatency\tx\t5", 120}},
                            {{"group\t1", "Music\n%"}}};
    store.save(odd);
    // A second store on the same path, so the values must come from the file and not from memory.
    EXPECT_EQ(FilePlayerChangeStore(path).load(), odd);

    // Lines it does not know, or whose numbers are not numbers, are passed over.
    std::ofstream(path) << "server\th:1\nlatency\ta\tlate\nstream\tg\nwhat\tever\n"
                           "latency\tb\t-5\n";
    // "late" is not a number, "stream g" has no value and "what" is an unknown kind. The server
    // and the latency of b remain, so one bad line does not cost the others.
    EXPECT_EQ(store.load(), (PlayerChanges{"h:1", {{"b", -5}}, {}}));
    std::filesystem::remove_all(folder);
}

// Each case puts something other than a record at the path. load() must return without hanging,
// report no record and move the thing aside, so that the path is free for the next save.
TEST(FileMixRecordStore, ReadsAndWritesWhatIsAtItsPathAsUntrusted) {
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("echomesh-untrusted-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    const auto path = folder / "mix-record";
    const auto victim = folder / "victim";
    const echomesh::MixRecord record{"builtin", {"com.echomesh.multioutput.1"}, true};
    // Counts directory entries by name without opening them, so a link, a FIFO or a folder that
    // was moved aside counts as one like a file does.
    const auto asideCount = [&folder] {
        return std::count_if(
            std::filesystem::directory_iterator(folder), {}, [](const auto& entry) {
                return entry.path().filename().string().starts_with("mix-record.unreadable-");
            });
    };
    struct Case {
        const char* name;
        std::function<void()> place;
    };
    const Case cases[] = {
        // Would hang the start, waiting for a writer.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        // Would read without end.
        {"a link to an endless device",
         [&] { std::filesystem::create_symlink("/dev/zero", path); }},
        {"a link to a file", [&] { std::filesystem::create_symlink(victim, path); }},
        // Would turn crash protection off: nothing could be written.
        {"a directory", [&] { std::filesystem::create_directories(path / "inside"); }},
        {"a file larger than a record",
         [&] {
             std::ofstream big(path);
             // One byte over the limit, the smallest size that must be refused.
             big << std::string(FileMixRecordStore::largestRecord + 1, 'x');
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh folder for each case, otherwise what the case before moved aside would be
        // counted too.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(victim) << "the user's own file\n";
        testCase.place();
        FileMixRecordStore store(path);
        EXPECT_EQ(store.load(), std::nullopt);
        // Moved aside, once: the next load finds nothing, and a record can be written.
        EXPECT_EQ(asideCount(), 1);
        EXPECT_EQ(store.load(), std::nullopt);
        store.save(record);
        EXPECT_EQ(store.load(), record);
        // symlink_status() looks at the path itself. With status(), a link to a regular file would
        // pass as well.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
        std::ifstream kept(victim);
        std::string line;
        std::getline(kept, line);
        // Only the link may be moved or replaced. Had the record been written through it, this
        // line would be gone.
        EXPECT_EQ(line, "the user's own file");
    }

    // A link where the record is written aside is not followed: the file it leads to stays.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(victim) << "the user's own file\n";
    std::filesystem::create_symlink(victim, folder / "mix-record.new");
    FileMixRecordStore store(path);
    store.save(record);
    EXPECT_EQ(store.load(), record);
    std::ifstream kept(victim);
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "the user's own file");
    // Asked without following links, so a link still lying there would be found.
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(folder / "mix-record.new")));
    std::filesystem::remove_all(folder);
}

// Hides the struct of the same name inside the tests, so the record type is written
// echomesh::MixRecord there.
class MixRecord : public ThreeOutputsTest {
  protected:
    // The UID of the first aggregate device on the server, or an empty string when there is none,
    // which expectUndone() relies on.
    std::string aggregateUID() const {
        for (const auto id : hardware.deviceIDs()) {
            if (hardware.isAggregate(id)) {
                return hardware.device(id)->uid;
            }
        }
        return {};
    }

    // The program killed where it stands: nothing of it runs again, the server keeps what it
    // has. Then a new start.
    void killAndStartAgain() {
        // Pending steps are cancelled before the state is dropped, and neither reset() nor
        // handleTermination() is called. Otherwise the state could finish or undo its work, and
        // the record would not be put to the test.
        state->cancelPendingOperations();
        state.reset();
        loop.runUntilIdle();
        // Runs without any AppState: the record and the server are all it can work from.
        undoLeftoverMix(manager, mixRecords);
    }

    void expectUndone() {
        EXPECT_EQ(aggregateUID(), "");
        EXPECT_EQ(hardware.defaultOutput(), speakers);
        EXPECT_EQ(mixRecords.load(), std::nullopt);
    }
};

TEST_F(MixRecord, HoldsWhatToUndoFromBeforeTheFirstChangeUntilItIsUndone) {
    auto& appState = makeState();
    select({"usb", "bt"});
    // No turn of the loop has run when the record is checked, so fuse() itself creates the device
    // and records it. The last field turns true only once the mix has become the default.
    appState.fuse();
    // Made and recorded, not yet the default.
    ASSERT_NE(aggregateUID(), "");
    EXPECT_EQ(mixRecords.load(), (echomesh::MixRecord{"builtin", {aggregateUID()}, false}));
    loop.runUntilIdle();
    EXPECT_EQ(mixRecords.load(), (echomesh::MixRecord{"builtin", {aggregateUID()}, true}));

    appState.reset();
    loop.runUntilIdle();
    EXPECT_EQ(mixRecords.load(), std::nullopt);

    // A fuse that made nothing leaves nothing recorded.
    select({"usb", "bt"});
    hardware.failFunction(Function::createAggregateDevice, kAudio_ParamError);
    appState.fuse();
    loop.runUntilIdle();
    EXPECT_EQ(mixRecords.load(), std::nullopt);
}

// The record may go only when the server has really removed the device. Dropped after a failed
// destroy, it would leave the next start with no way to find the mix.
TEST_F(MixRecord, WhatCouldNotBeUndoneStaysRecorded) {
    auto& appState = fusedState({"usb", "bt"});
    hardware.failFunction(Function::destroyAggregateDevice, kAudioHardwareIllegalOperationError);
    appState.reset();
    loop.runUntilIdle();
    EXPECT_NE(mixRecords.load(), std::nullopt);
    appState.handleTermination();
    EXPECT_NE(mixRecords.load(), std::nullopt);

    hardware.clearFailures();
    appState.handleTermination();
    EXPECT_NE(mixRecords.load(), std::nullopt); // the state let go of it: the next start's
    killAndStartAgain();
    expectUndone();
}

TEST_F(MixRecord, AQuitThatUndoesEverythingDropsTheRecord) {
    auto& appState = fusedState({"usb", "bt"});
    // No turn of the loop follows, so everything has to be undone within this call: a program that
    // is quitting has no later turn.
    appState.handleTermination();
    expectUndone();
}

TEST_F(MixRecord, AKillAtAnyPointOfAFuseOrAResetIsUndoneAtTheNextStart) {
    struct Point {
        const char* name;
        std::function<void(AppState&)> reach;
    };
    // Each entry drives the state to one stage and stops there. The first runs no turn after
    // fuse(), so the mix exists but does not hold the default yet.
    const Point points[] = {
        {"fuse: made, in its wait", [](AppState& s) { s.fuse(); }},
        {"fuse: made the default",
         [this](AppState& s) {
             s.fuse();
             loop.runUntilIdle();
         }},
        {"reset: default given back, in its wait",
         [this](AppState& s) {
             s.fuse();
             loop.runUntilIdle();
             s.reset();
         }},
        {"rebuild: old one gone, new one made",
         [this](AppState& s) {
             s.fuse();
             loop.runUntilIdle();
             hardware.removeDevice(*hardware.deviceWithUID("bt"));
             loop.runUntilIdle();
             s.rebuildWithoutDisconnected();
             // Moves the clock by just this wait. Running until idle would carry the rebuild to
             // its end and miss the stage in between.
             loop.advance(AppState::rebuildWait);
         }},
    };
    for (const auto& point : points) {
        SCOPED_TRACE(point.name);
        // The rebuild point removes bt, so it is put back for a point that comes after it.
        if (!hardware.deviceWithUID("bt")) {
            addOutput("bt", "Headphones", TransportType::bluetooth, 48000);
        }
        auto& appState = makeState();
        // Three members, so that two are still left for a mix when the rebuild point takes bt
        // away.
        select({"usb", "builtin", "bt"});
        point.reach(appState);
        killAndStartAgain();
        expectUndone();
    }
}

TEST_F(MixRecord, AtStartOnlyADefaultThatWasOursGoesBack) {
    // The user chose another default while sharing: it stays theirs.
    makeState();
    fusedState({"usb", "bt"});
    const auto headphones = *hardware.deviceWithUID("bt");
    hardware.makeDefaultOutput(headphones);
    loop.runUntilIdle(); // the state hears of it
    // Cleared as soon as the state hears of the user's choice. Were it still true, the next start
    // would take the default away from the headphones.
    EXPECT_FALSE(mixRecords.load()->heldDefault);
    state->cancelPendingOperations();
    state.reset();
    undoLeftoverMix(manager, mixRecords);
    EXPECT_EQ(aggregateUID(), "");
    EXPECT_EQ(hardware.defaultOutput(), headphones);
    EXPECT_EQ(mixRecords.load(), std::nullopt);

    // A record whose devices are all gone is only dropped.
    mixRecords.save({"builtin", {"com.echomesh.multioutput.gone"}, false});
    // The mix is not on the server and the default was not held, so there is nothing to destroy or
    // give back. The record still has to go, or each start would read it again.
    undoLeftoverMix(manager, mixRecords);
    EXPECT_EQ(hardware.defaultOutput(), headphones);
    EXPECT_EQ(mixRecords.load(), std::nullopt);
}

// The record alone is not enough to act on. Even with the default marked as held, builtin is not
// made the default and usb is not removed, because no listed device is one the program made.
TEST_F(MixRecord, ARecordThatNamesNoDeviceOfOursChangesNothingAndIsDropped) {
    makeState();
    const auto headphones = *hardware.deviceWithUID("bt");
    hardware.makeDefaultOutput(headphones);
    // Names of the user's own outputs, listed or not, with or without the default held.
    const echomesh::MixRecord records[] = {
        {"builtin", {"usb"}, true},
        {"builtin", {"usb", "bt"}, true},
        {"builtin", {}, true},
        {"builtin", {"usb"}, false},
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.deviceUIDs.size());
        mixRecords.save(record);
        // The second start finds no record and must leave things as they are, just like the first.
        for (int start = 0; start < 2; ++start) {
            undoLeftoverMix(manager, mixRecords);
            EXPECT_EQ(hardware.defaultOutput(), headphones);
            EXPECT_NE(hardware.deviceWithUID("usb"), std::nullopt);
            EXPECT_EQ(mixRecords.load(), std::nullopt);
        }
    }
}

// Cleaning up is not left to the next start: a running state also removes a device that carries
// the program's UID prefix but is not its current mix.
TEST_F(MixRecord, ADeviceOfOursThatNoOperationOwnsGoesWhenItAppears) {
    auto& appState = fusedState({"usb", "bt"});
    // The answer to a create never came; the server made the device later.
    AudioDictionary late;
    late.entries.emplace(kAudioAggregateDeviceNameKey, std::string("Echomesh Multi-Output"));
    late.entries.emplace(kAudioAggregateDeviceIsStackedKey, std::int64_t{1});
    late.entries.emplace(kAudioAggregateDeviceMasterSubDeviceKey, std::string("usb"));
    // The prefix marks the device as the program's own, and the ending makes it differ from the
    // mix in use.
    late.entries.emplace(kAudioAggregateDeviceUIDKey,
                         std::string(AudioDeviceManager::multiOutputUIDPrefix) + "late");
    late.entries.emplace(
        kAudioAggregateDeviceSubDeviceListKey,
        std::vector<AudioDictionary>{AudioDictionary{{{"uid", std::string("usb")}}},
                                     AudioDictionary{{{"uid", std::string("bt")}}}});
    AudioObjectID made = kAudioObjectUnknown;
    // Made directly on the simulated server and not through the state, so no operation is waiting
    // for this device.
    ASSERT_EQ(hardware.createAggregateDevice(late, made), noErr);
    loop.runUntilIdle();
    EXPECT_EQ(hardware.device(made), nullptr);
    // The mix itself stays.
    EXPECT_NE(hardware.device(appState.aggregate()->multiOutputDeviceID), nullptr);
}

} // namespace
} // namespace echomesh
