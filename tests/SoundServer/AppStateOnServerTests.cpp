#include "Runtime/DefaultsStore.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/SystemNotifier.h"
#include "SoundServer/SoundServerFixture.h"
#include "State/AppState.h"
#include "State/LeftoverMix.h"
#include "Support/ToneCheck.h"

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>

namespace echomesh::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The state over the real backend: what a server crash, a change made with pactl and a quit in
// the middle of a fuse do to the user's sharing.
class StateOnServer : public SoundServerTest {
  protected:
    void SetUp() override {
        SoundServerTest::SetUp();
        state = std::make_unique<AppState>(
            AppState::Services{*manager, loop, defaults, notifier, center, mixRecords});
    }

    void TearDown() override {
        state.reset();
        SoundServerTest::TearDown();
    }

    // Runs a fuse of the two outputs to its end; the wait passes on the loop's own clock.
    void share() {
        state->toggle(usbDAC);
        state->toggle(headphones);
        state->fuse();
        finishWait(AppState::fuseWait);
        ASSERT_TRUE(runUntil([&] { return state->aggregate() && !state->busy(); }))
            << state->errorMessage().value_or("");
    }

    void finishWait(std::chrono::milliseconds wait) {
        runUntil([] { return false; }, 100ms);
        loop.advance(wait);
    }

    std::string modules() const { return server->pactl({"list", "short", "modules"}); }

    std::string defaultSink() const { return server->pactl({"get-default-sink"}); }

    MemoryDefaultsStore defaults;
    RecordingSystemNotifier notifier;
    NotificationCenter center;
    MemoryMixRecordStore mixRecords;
    std::unique_ptr<AppState> state;
};

TEST_P(StateOnServer, SharingSurvivesACrashOfTheServer) {
    share();
    int posts = 0;
    center.addObserver(echomeshStateChanged, [&posts](const Notification&) { ++posts; });

    server->crash();
    ASSERT_TRUE(runUntil([&] { return !state->soundServerReachable(); }));
    EXPECT_EQ(state->aggregate(), std::nullopt);
    EXPECT_THAT(state->selectedUIDs(), ::testing::UnorderedElementsAre(headphones, usbDAC));
    EXPECT_EQ(state->disconnectEvent(), std::nullopt);

    server->start();
    addStandardDevices();
    ASSERT_TRUE(runUntil([&] { return state->busy(); }));
    finishWait(AppState::fuseWait);
    ASSERT_TRUE(runUntil([&] { return state->aggregate() && !state->busy(); }))
        << state->errorMessage().value_or("");
    EXPECT_THAT(state->aggregate()->deviceUIDs, ::testing::ElementsAre(usbDAC, headphones));
    EXPECT_EQ(state->aggregate()->originalDefaultUID, builtIn);
    EXPECT_THAT(defaultSink(), StartsWith(std::string(AudioDeviceManager::multiOutputUIDPrefix)));
    EXPECT_EQ(posts, 2);

    state->reset();
    finishWait(AppState::resetWait);
    ASSERT_TRUE(runUntil([&] { return !state->busy(); }));
    EXPECT_EQ(state->errorMessage(), std::nullopt);
    EXPECT_THAT(defaultSink(), HasSubstr(builtIn));
    EXPECT_THAT(modules(), Not(HasSubstr("module-combine-sink")));
}

TEST_P(StateOnServer, TheDefaultChangedElsewhereIsTheOneAResetRestores) {
    server->setDefaultSink(hdmi);
    ASSERT_TRUE(runUntil([&] { return state->defaultDeviceUID() == hdmi; }));
    share();
    EXPECT_EQ(state->aggregate()->originalDefaultUID, hdmi);
    state->reset();
    finishWait(AppState::resetWait);
    ASSERT_TRUE(runUntil([&] { return !state->busy(); }));
    EXPECT_THAT(defaultSink(), HasSubstr(hdmi));
}

TEST_P(StateOnServer, AMixUnloadedElsewhereEndsSharing) {
    share();
    std::istringstream lines(modules());
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("module-combine-sink") != std::string::npos) {
            server->unloadModule(static_cast<std::uint32_t>(std::stoul(line)));
        }
    }
    ASSERT_TRUE(runUntil([&] { return !state->aggregate(); }));
    EXPECT_EQ(state->errorMessage(), std::nullopt);
    runUntil([] { return false; }, 300ms);
    EXPECT_FALSE(state->busy());
    EXPECT_THAT(modules(), Not(HasSubstr("module-combine-sink")));
}

TEST_P(StateOnServer, VolumesFollowTheServerAndTheMixVolumeScalesWhatEveryMemberPlays) {
    share();
    const auto near = [](const std::optional<DeviceVolume>& volume, float expected, bool muted) {
        return volume && std::fabs(volume->volume - expected) < 0.01F && volume->muted == muted;
    };
    const auto live = [&](const std::string& uid) {
        const auto found = state->liveVolumes().find(uid);
        return found == state->liveVolumes().end() ? std::nullopt
                                                   : std::optional<DeviceVolume>(found->second);
    };
    // Another mixer: a member's volume and mute, and the mix's own volume.
    server->pactl({"set-sink-volume", headphones, "40%"});
    server->pactl({"set-sink-mute", usbDAC, "1"});
    ASSERT_TRUE(runUntil([&] { return near(live(headphones), 0.4F, false); }));
    ASSERT_TRUE(runUntil([&] { return near(live(usbDAC), 1.0F, true); }));
    EXPECT_NEAR(state->deviceVolumes().at(headphones), 0.4F, 0.01F);
    server->pactl({"set-sink-mute", usbDAC, "0"});
    const auto mixName = *manager->stringProperty(state->aggregate()->multiOutputDeviceID,
                                                  kAudioDevicePropertyDeviceUID);
    server->pactl({"set-sink-volume", mixName, "50%"});
    ASSERT_TRUE(runUntil([&] { return near(state->mixVolume(), 0.5F, false); }));

    // The program's mix volume: every member plays softer by the same factor.
    state->setVolume(headphones, 1.0F);
    state->setMixVolume(1.0F);
    ASSERT_TRUE(runUntil([&] {
        return near(state->mixVolume(), 1.0F, false) && near(live(headphones), 1.0F, false) &&
               near(live(usbDAC), 1.0F, false);
    }));
    const auto full = loudnessOfTone(*server, {usbDAC, headphones});
    state->setMixVolume(0.5F);
    ASSERT_TRUE(runUntil([&] { return near(state->mixVolume(), 0.5F, false); }));
    const auto half = loudnessOfTone(*server, {usbDAC, headphones});
    for (const auto* member : {usbDAC, headphones}) {
        SCOPED_TRACE(member);
        ASSERT_GT(full.at(member), 0.1);
        // The server's volume curve is cubic: half the slider is an eighth of the amplitude.
        EXPECT_NEAR(half.at(member) / full.at(member), 0.125, 0.04);
    }
}

TEST_P(StateOnServer, ASavedMixPlaysOnItsMembersAndAnotherTakesOverFromIt) {
    state->toggle(usbDAC);
    state->toggle(headphones);
    ASSERT_EQ(state->saveMix("Desk"), std::nullopt);
    state->toggle(usbDAC);
    state->toggle(headphones);
    state->toggle(builtIn);
    state->toggle(hdmi);
    ASSERT_EQ(state->saveMix("Living room"), std::nullopt);

    const auto play = [&](const std::string& name) {
        state->playMix(name);
        finishWait(AppState::fuseWait);
        ASSERT_TRUE(runUntil([&] {
            const auto* playing = state->playingNamedMix();
            return playing && playing->name == name && !state->busy();
        })) << state->errorMessage().value_or("");
    };
    play("Desk");
    auto loudness = loudnessOfTone(*server, {usbDAC, headphones, builtIn, hdmi});
    EXPECT_GT(loudness.at(usbDAC), 0.1);
    EXPECT_GT(loudness.at(headphones), 0.1);
    EXPECT_LT(loudness.at(hdmi), 0.01);

    play("Living room");
    loudness = loudnessOfTone(*server, {usbDAC, headphones, builtIn, hdmi});
    EXPECT_GT(loudness.at(builtIn), 0.1);
    EXPECT_GT(loudness.at(hdmi), 0.1);
    EXPECT_LT(loudness.at(usbDAC), 0.01);
    std::istringstream lines(modules());
    std::string line;
    int combined = 0;
    while (std::getline(lines, line)) {
        combined += line.find("module-combine-sink") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(combined, 1);

    // Switched off, the default from before the first mix comes back.
    state->reset();
    finishWait(AppState::resetWait);
    ASSERT_TRUE(runUntil([&] { return !state->aggregate() && !state->busy(); }));
    EXPECT_THAT(defaultSink(), HasSubstr(builtIn));
}

TEST_P(StateOnServer, QuitDuringTheWaitOfAFuseLeavesNoSinkBehind) {
    state->toggle(usbDAC);
    state->toggle(headphones);
    state->fuse();
    loop.advance(300ms);
    ASSERT_THAT(modules(), HasSubstr("module-combine-sink"));

    state->handleTermination();
    state.reset();
    EXPECT_THAT(modules(), Not(HasSubstr("module-combine-sink")));
}

TEST_P(StateOnServer, LeftoversOfAnEarlierRunAreDestroyedAndNothingElse) {
    // A run that crashed: its sink, made by another process, outlives it on the server.
    const auto leftover = std::string(AudioDeviceManager::multiOutputUIDPrefix) + "LEFTOVER";
    server->pactl({"load-module", "module-combine-sink", "sink_name=" + leftover,
                   "slaves=" + std::string(usbDAC) + "," + hdmi,
                   "sink_properties=echomesh.multioutput=1"});
    server->pactl({"load-module", "module-combine-sink", "sink_name=someone_elses",
                   "slaves=" + std::string(builtIn) + "," + hdmi});
    // Our name alone does not make a sink ours: the module we load carries our mark.
    const auto namedLikeOurs = std::string(AudioDeviceManager::multiOutputUIDPrefix) + "MINE";
    server->pactl({"load-module", "module-combine-sink", "sink_name=" + namedLikeOurs,
                   "slaves=" + std::string(builtIn) + "," + usbDAC});
    share();
    ASSERT_TRUE(runUntil([&] { return listed("someone_elses") || idOf("someone_elses") != 0; }));
    const auto ours = state->ownedMultiOutputDevices();

    ASSERT_TRUE(runUntil([&] { return idOf(leftover) != 0 && idOf(namedLikeOurs) != 0; }));
    const auto leftoverID = idOf(leftover);

    EXPECT_THAT(manager->destroyLeftoverMultiOutputDevices(ours),
                ::testing::ElementsAre(leftoverID));
    EXPECT_EQ(idOf(leftover), 0U);
    EXPECT_NE(idOf("someone_elses"), 0U);
    EXPECT_NE(idOf(namedLikeOurs), 0U);
    EXPECT_NE(manager->stringProperty(ours.front(), kAudioDevicePropertyDeviceUID), std::nullopt);
}

TEST_P(StateOnServer, AfterAKillWhileSharingTheNextStartGivesTheDefaultBack) {
    // The user's default is the built-in output; the server would pick another on its own.
    server->pactl({"set-default-sink", builtIn});
    for (int run = 1; run <= 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(runUntil([&] { return defaultSink().starts_with(builtIn); }));
        share();
        ASSERT_THAT(defaultSink(),
                    StartsWith(std::string(AudioDeviceManager::multiOutputUIDPrefix)));
        // Killed: no quit runs, the connection goes, the sink stays on the server.
        state.reset();
        manager.reset();
        hardware.reset();
        ASSERT_THAT(modules(), HasSubstr("module-combine-sink"));

        connect();
        undoLeftoverMix(*manager, mixRecords);
        EXPECT_THAT(modules(), Not(HasSubstr("module-combine-sink")));
        EXPECT_THAT(defaultSink(), StartsWith(builtIn));
        EXPECT_EQ(mixRecords.load(), std::nullopt);
        state = std::make_unique<AppState>(
            AppState::Services{*manager, loop, defaults, notifier, center, mixRecords});
        state->toggle(usbDAC); // the selection was stored: untick both for the next run
        state->toggle(headphones);
    }
}

TEST_P(StateOnServer, ASwitchOffDuringAHangIsNotClaimedAndFinishesWhenTheServerAnswers) {
    share();
    server->suspend();
    state->reset();
    finishWait(AppState::resetWait);
    ASSERT_TRUE(runUntil([&] { return !state->busy(); }, 10s));
    EXPECT_TRUE(state->aggregate().has_value());
    EXPECT_EQ(state->errorMessage(), AppState::notAnsweringDescription);
    runUntil([] { return false; }, 10s); // the hang goes on; the program keeps running

    server->resume();
    // Sent again once the server answers; it waits as any switch-off does.
    ASSERT_TRUE(runUntil([&] { return state->busy(); }, 10s));
    finishWait(AppState::resetWait);
    ASSERT_TRUE(runUntil([&] { return !state->aggregate() && !state->busy(); }, 10s));
    // Exactly what the state says: no mix, the default where it was before.
    EXPECT_THAT(modules(), Not(HasSubstr("module-combine-sink")));
    EXPECT_THAT(defaultSink(), StartsWith(builtIn));
    EXPECT_EQ(state->errorMessage(), std::nullopt);
    EXPECT_EQ(mixRecords.load(), std::nullopt);
}

TEST_P(StateOnServer, AnOffsetSetDuringAHangIsPendingAndAppliedWhenTheServerAnswers) {
    share();
    server->suspend();
    state->setSyncOffset(headphones, 180);
    ASSERT_TRUE(runUntil([&] { return !state->busy(); }, 10s));
    // Kept, and not claimed: the mix plays on without it, and says why.
    EXPECT_EQ(state->syncOffsets(), (SyncOffsets{{headphones, 180}}));
    EXPECT_EQ(state->pendingSyncOffsets(), (SyncOffsets{{headphones, 180}}));
    EXPECT_TRUE(state->aggregate()->syncOffsetsMs.empty());
    EXPECT_EQ(state->errorMessage(), AppState::offsetUnansweredDescription);

    server->resume();
    // Made anew with it once the server answers, without being asked again.
    ASSERT_TRUE(runUntil([&] { return state->busy(); }, 15s));
    finishWait(AppState::fuseWait);
    ASSERT_TRUE(
        runUntil([&] { return !state->busy() && state->pendingSyncOffsets().empty(); }, 15s))
        << state->errorMessage().value_or("");
    EXPECT_EQ(state->aggregate()->syncOffsetsMs, (SyncOffsets{{headphones, 180}}));
    EXPECT_THAT(modules(), HasSubstr("control=0.180,1"));
    EXPECT_EQ(state->errorMessage(), std::nullopt);
}

TEST_P(StateOnServer, SwitchingOnTwiceDuringALongHangLeavesNoSinkOnceTheServerAnswers) {
    state->toggle(usbDAC);
    state->toggle(headphones);
    server->suspend();
    for (int attempt = 0; attempt < 2; ++attempt) {
        state->fuse();
        ASSERT_TRUE(runUntil([&] { return !state->busy(); }, 10s));
        EXPECT_FALSE(state->aggregate().has_value());
    }
    // Longer than libpulse waits for an answer before it gives an operation up.
    runUntil([] { return false; }, 40s);
    server->resume();
    // Both loads go through late, owned by nobody, and go.
    EXPECT_TRUE(
        runUntil([&] { return modules().find("module-combine-sink") == std::string::npos; }, 15s))
        << modules();
    EXPECT_FALSE(state->aggregate().has_value());
    EXPECT_THAT(defaultSink(),
                Not(StartsWith(std::string(AudioDeviceManager::multiOutputUIDPrefix))));
}

TEST_P(StateOnServer, ACreateThatAnswersTooLateIsUnloadedWhenItComes) {
    const auto events = server->folder() + "/events.txt";
    const auto subscriber = server->spawn({"pactl", "subscribe"}, events);
    runUntil([] { return false; }, 200ms);
    server->suspend();
    EXPECT_THROW(manager->createMultiOutputDevice({usbDAC, headphones}, usbDAC), AudioManagerError);
    server->resume();

    const auto seen = [&](const std::string& text) {
        std::ifstream file(events);
        std::stringstream all;
        all << file.rdbuf();
        return all.str().find(text) != std::string::npos;
    };
    // The load goes through once the server runs again, and is unloaded at once. (PipeWire,
    // thawed under a heavy load, may drop the load instead; then there is nothing to unload.)
    const bool unloaded = runUntil([&] { return seen("'remove' on module"); });
    if (GetParam() == PrivateSoundServer::Kind::pulseAudio) {
        EXPECT_TRUE(unloaded);
    }
    EXPECT_EQ(seen("'new' on module"), unloaded);
    EXPECT_THAT(modules(), Not(HasSubstr("module-combine-sink")));
    server->interrupt(subscriber, 2s);
}

INSTANTIATE_TEST_SUITE_P(Servers, StateOnServer, bothServers(), serverName);

} // namespace
} // namespace echomesh::testing
