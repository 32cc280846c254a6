#include "Runtime/DefaultsStore.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/SystemNotifier.h"
#include "Services/SoundServer/SoundServerDevice.h"
#include "SoundServer/SoundServerFixture.h"
#include "State/AppState.h"
#include "Support/ToneCheck.h"

#include <gmock/gmock.h>

namespace echomesh::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

class MultiOutput : public SoundServerTest {};

// What the server says of itself, as `pactl info` prints it.
SoundServerIdentity identityOf(const PrivateSoundServer& server) {
    const auto info = server.pactl({"info"});
    const auto field = [&info](const std::string& name) {
        const auto at = info.find(name + ": ");
        const auto start = at + name.size() + 2;
        return at == std::string::npos ? std::string()
                                       : info.substr(start, info.find('\n', start) - start);
    };
    return SoundServerIdentity::fromServerInfo(field("Server Name"), field("Server Version"));
}

TEST_P(MultiOutput, BuildsFromTwoAndThreeMembersAndBecomesTheDefault) {
    // The arguments are those this server's version takes; its version is read, not guessed.
    const auto dialect = CombineModuleDialect::of(identityOf(*server));
    EXPECT_FALSE(dialect.guessed);
    int listChanges = 0;
    const auto listener = manager->addDeviceListListener([&listChanges] { ++listChanges; });

    for (const std::vector<std::string>& members :
         {std::vector<std::string>{builtIn, usbDAC},
          std::vector<std::string>{headphones, usbDAC, hdmi}}) {
        SCOPED_TRACE(members.size());
        const auto before = manager->allOutputDevices();
        listChanges = 0;

        const auto device = manager->createMultiOutputDevice(members, usbDAC);

        // Known as soon as the call returns, and left out of the outputs as an aggregate.
        const auto uid = manager->stringProperty(device, kAudioDevicePropertyDeviceUID);
        ASSERT_TRUE(uid);
        EXPECT_EQ(manager->deviceIDForUID(*uid), device);
        EXPECT_EQ(manager->stringProperty(device, kAudioObjectPropertyName),
                  "Echomesh Multi-Output");
        EXPECT_EQ(manager->transportType(device), TransportType::aggregate);
        EXPECT_EQ(manager->allOutputDevices().size(), before.size());
        std::string memberList;
        for (const auto& member : members) {
            memberList += (memberList.empty() ? "" : ",") + member;
        }
        const auto loaded = server->pactl({"list", "short", "modules"});
        EXPECT_THAT(loaded, HasSubstr(std::string(dialect.memberListKey) + "=" + memberList));
        EXPECT_EQ(loaded.find("latency_compensate=true") != std::string::npos,
                  dialect.latencyCompensation);
        ASSERT_TRUE(runUntil([&] { return listChanges >= 1; }));

        manager->setDefaultOutputDevice(device);
        EXPECT_EQ(manager->defaultOutputDeviceID(), device);
        EXPECT_THAT(server->pactl({"get-default-sink"}), HasSubstr(*uid));

        listChanges = 0;
        manager->destroyMultiOutputDevice(device);
        EXPECT_EQ(manager->deviceIDForUID(*uid), std::nullopt);
        EXPECT_THAT(server->pactl({"list", "short", "sinks"}), Not(HasSubstr(*uid)));
        EXPECT_THAT(server->pactl({"list", "short", "modules"}), Not(HasSubstr("combine")));
        ASSERT_TRUE(runUntil([&] { return listChanges >= 1; }));
        manager->setDefaultOutputDevice(idOf(builtIn));
    }
    manager->removeDeviceListListener(listener);
}

TEST_P(MultiOutput, AToneOnTheDefaultOutputArrivesOnEveryMember) {
    const std::vector<std::string> members{builtIn, usbDAC, headphones};
    const auto device = manager->createMultiOutputDevice(members, usbDAC);
    manager->setDefaultOutputDevice(device);
    ASSERT_TRUE(runUntil([&] {
        return server->pactl({"get-default-sink"}).find("com.echomesh") != std::string::npos;
    }));

    // Every member's monitor, and a device outside the mix that must stay silent.
    auto recorded = members;
    recorded.push_back(hdmi);
    const auto loudness = loudnessOfTone(*server, recorded);

    for (const auto& member : members) {
        SCOPED_TRACE(member);
        EXPECT_GT(loudness.at(member), 0.1);
    }
    EXPECT_LT(loudness.at(hdmi), 0.01);
}

TEST_P(MultiOutput, PulseAudiosRateControlRunsThroughAResamplerThatCannotAbortTheServer) {
    if (GetParam() != PrivateSoundServer::Kind::pulseAudio) {
        GTEST_SKIP() << "PipeWire's combine stream has no rate control of PulseAudio's kind";
    }
    // The DAC runs at 96 kHz: the combine module's speex resampler would abort the server after
    // two rate changes in a row off the base rate on the path into it.
    const auto device = manager->createMultiOutputDevice({builtIn, usbDAC, headphones}, builtIn,
                                                         {{headphones, 150}});
    const auto streams = server->pactl({"list", "sink-inputs"});
    EXPECT_THAT(streams, HasSubstr("Resample method: soxr-mq"));
    EXPECT_THAT(streams, Not(HasSubstr("Resample method: speex")));
    manager->destroyMultiOutputDevice(device);
}

TEST_P(MultiOutput, OffsetsHoldTheOtherMembersBackThroughStagesNobodySees) {
    const auto before = manager->allOutputDevices();
    // The headphones sound 180 ms late: the speakers wait 180 ms, the DAC 140 ms.
    const auto device = manager->createMultiOutputDevice({builtIn, headphones, usbDAC}, builtIn,
                                                         {{headphones, 180}, {usbDAC, 40}});
    const auto uid = *manager->stringProperty(device, kAudioDevicePropertyDeviceUID);
    const auto loaded = server->pactl({"list", "short", "modules"});
    EXPECT_THAT(loaded, HasSubstr("sink_master=" + std::string(builtIn) +
                                  " plugin=delay label=delay_5s control=0.180,1"));
    EXPECT_THAT(loaded, HasSubstr("sink_master=" + std::string(usbDAC) +
                                  " plugin=delay label=delay_5s control=0.140,1"));
    EXPECT_THAT(loaded, Not(HasSubstr("sink_master=" + std::string(headphones))));
    // The stages are no devices of ours, and the mix's latency includes the wait.
    ASSERT_TRUE(runUntil([&] { return manager->reportedLatencyMs(device) >= 180; }));
    EXPECT_EQ(manager->allOutputDevices().size(), before.size());

    manager->setDefaultOutputDevice(device);
    const auto loudness = loudnessOfTone(*server, {builtIn, headphones, usbDAC});
    for (const auto& [member, level] : loudness) {
        EXPECT_GT(level, 0.1) << member;
    }

    manager->destroyMultiOutputDevice(device);
    EXPECT_THAT(server->pactl({"list", "short", "modules"}), Not(HasSubstr("delay_5s")));
    EXPECT_THAT(server->pactl({"list", "short", "sinks"}), Not(HasSubstr(uid)));
}

TEST_P(MultiOutput, AStageWhoseMemberGoesGoesWithIt) {
    const auto device =
        manager->createMultiOutputDevice({builtIn, headphones}, builtIn, {{headphones, 150}});
    ASSERT_THAT(server->pactl({"list", "short", "modules"}), HasSubstr("delay_5s"));
    // Its sound must not be sent to another output instead, where it would be an echo.
    server->unloadModule(modules[builtIn]);
    EXPECT_TRUE(runUntil([&] {
        return server->pactl({"list", "short", "modules"}).find("delay_5s") == std::string::npos;
    }));
    manager->destroyMultiOutputDevice(device);
}

TEST_P(MultiOutput, StagesWhoseMixIsGoneAreUnloadedAtTheNextStart) {
    // What a run that died between making the stage and making the mix leaves behind.
    server->pactl(
        {"load-module", "module-ladspa-sink", "sink_name=com.echomesh.multioutput.gone.sync-1",
         "sink_master=" + std::string(builtIn), "plugin=delay", "label=delay_5s", "control=0.1,1",
         "sink_properties=echomesh.sync-stage-of=com.echomesh.multioutput.gone"});
    ASSERT_THAT(server->pactl({"list", "short", "modules"}), HasSubstr("delay_5s"));
    manager.reset();
    hardware.reset();
    connect();
    EXPECT_TRUE(runUntil([&] {
        return server->pactl({"list", "short", "modules"}).find("delay_5s") == std::string::npos;
    }));
}

TEST_P(MultiOutput, ASinkOfTheUsersThatCarriesOurMarksIsLeftAlone) {
    // A null sink that says it is a stage of a mix that is gone, and one that says it is a mix.
    server->pactl({"load-module", "module-null-sink", "sink_name=mine_marked_stage",
                   "sink_properties=echomesh.sync-stage-of=com.echomesh.multioutput.gone"});
    server->pactl({"load-module", "module-null-sink", "sink_name=com.echomesh.multioutput.mine",
                   "sink_properties=echomesh.multioutput=1"});
    manager.reset();
    hardware.reset();
    connect();
    ASSERT_TRUE(runUntil(
        [&] { return manager->deviceIDForUID("com.echomesh.multioutput.mine").has_value(); }));
    manager->destroyLeftoverMultiOutputDevices({});
    // Time for the stage cleanup to have looked at it, as it does at every start.
    server->pactl({"list", "short", "modules"});
    const auto sinks = server->pactl({"list", "short", "sinks"});
    EXPECT_THAT(sinks, HasSubstr("mine_marked_stage"));
    EXPECT_THAT(sinks, HasSubstr("com.echomesh.multioutput.mine"));
}

TEST_P(MultiOutput, AMemberUnloadedWhileSharingRaisesTheDisconnectEvent) {
    MemoryDefaultsStore defaults;
    RecordingSystemNotifier notifier;
    NotificationCenter center;
    MemoryMixRecordStore mixRecords;
    AppState state({*manager, loop, defaults, notifier, center, mixRecords});
    state.toggle(builtIn);
    state.toggle(headphones);
    state.toggle(hdmi);

    state.fuse();
    loop.advance(AppState::fuseWait);
    ASSERT_TRUE(state.aggregate()) << state.errorMessage().value_or("");
    EXPECT_EQ(state.aggregate()->primaryUID, hdmi);
    ASSERT_TRUE(runUntil([&] {
        return state.defaultDeviceUID() ==
               std::optional<std::string>(manager->stringProperty(
                   state.aggregate()->multiOutputDeviceID, kAudioDevicePropertyDeviceUID));
    }));

    server->unloadModule(modules[headphones]);
    ASSERT_TRUE(runUntil([&] { return state.disconnectEvent().has_value(); }));
    EXPECT_EQ(state.disconnectEvent(), (DisconnectEvent{headphones, "Headphones"}));
    ASSERT_EQ(notifier.posted.size(), 1U);

    // Rebuilding from the two that are left, then switching off, gives the default back.
    state.rebuildWithoutDisconnected();
    loop.advance(AppState::rebuildWait);
    loop.advance(AppState::fuseWait);
    ASSERT_TRUE(state.aggregate());
    EXPECT_EQ(state.aggregate()->deviceUIDs, (std::vector<std::string>{builtIn, hdmi}));
    EXPECT_EQ(state.errorMessage(), std::nullopt);

    state.reset();
    loop.advance(AppState::resetWait);
    EXPECT_EQ(state.errorMessage(), std::nullopt);
    EXPECT_THAT(server->pactl({"get-default-sink"}), HasSubstr(builtIn));
    EXPECT_THAT(server->pactl({"list", "short", "modules"}), Not(HasSubstr("combine")));
}

INSTANTIATE_TEST_SUITE_P(Servers, MultiOutput, bothServers(), serverName);

} // namespace
} // namespace echomesh::testing
