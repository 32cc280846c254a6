// How the speakers in other rooms sound against the computer's own output, on each server: two
// snapclients play into outputs of a private server whose sound reaches the "room" 100 ms late,
// as speakers behind a slow amplifier would. Measured at one click a second:
// - `feed_ms`: how much later than the local member the players sound when nothing waits for
//   them (a mix of the local member and the feed's sink alone), less the rooms' 100 ms: the
//   Snapcast server's buffer and the path into it;
// - `one_ms`, `two_ms`: each player's lag behind the local member in a mix of all three, the
//   players' offsets set to the rooms' 100 ms (the other player muted while one is heard);
// - `spread_ms`: how far apart the two players sound.

#include "Models/SnapcastPlayer.h"
#include "Platform/Loop/QtMainLoop.h"
#include "Platform/Snapcast/OtherRooms.h"
#include "Runtime/DefaultsStore.h"
#include "Services/AudioDeviceManager.h"
#include "Support/ArrivalCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cmath>

#include <benchmark/benchmark.h>

namespace echomesh {
namespace {

using testing::ArrivalRig;
using testing::PrivateSoundServer;

constexpr unsigned roomDelayMs = 100;
constexpr int seconds = 20;

void turn(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

template <PrivateSoundServer::Kind kind>
void otherRoomsArrival(benchmark::State& state) {
    PrivateSoundServer server(kind);
    const auto folder = QString::fromStdString(server.folder());
    QDir().mkpath(folder + "/run");
    QFile::setPermissions(folder + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (folder + "/run").toLocal8Bit());
    qputenv("XDG_STATE_HOME", (folder + "/state").toLocal8Bit());
    ArrivalRig rig(server, roomDelayMs);
    // The second room is heard only while the first is muted: both reach the meter's right.
    const std::string second = "arrival_second";
    rig.addLateMember(second, roomDelayMs);
    MemoryDefaultsStore defaults;
    defaults.setBool(DefaultsKeys::otherRooms, true);
    defaults.setValue(DefaultsKeys::snapcastStreamPort, std::int64_t{27724});
    defaults.setValue(DefaultsKeys::snapcastControlPort, std::int64_t{27725});
    QtMainLoop loop;
    PulseAudioHardware sound(PulseAudioHardware::Options{server.address(), std::chrono::seconds(1),
                                                         std::chrono::milliseconds(100)});
    OtherRooms rooms(sound, loop, defaults);
    rooms.begin();
    AudioDeviceManager manager(rooms.hardware(), loop);
    AudioDeviceManager local(sound, loop);
    const auto player = [&](const std::string& id, const std::string& sink) {
        return server.spawn({"snapclient", "-h", "127.0.0.1", "-p", "27724", "--hostID", id,
                             "--player", "pulse", "-s", sink},
                            server.folder() + "/snapclient-" + id + ".log");
    };
    const auto one = player("one", ArrivalRig::farSink);
    const auto two = player("two", second);
    QElapsedTimer waited;
    waited.start();
    while (!manager.deviceIDForUID(snapcastPlayerUID("one")) ||
           !manager.deviceIDForUID(snapcastPlayerUID("two"))) {
        if (waited.elapsed() > 30000) {
            state.SkipWithError("the players did not join");
            return;
        }
        turn(50);
    }
    const auto mute = [&](const std::string& id, bool muted) {
        rooms.control().setVolume(id, 100, muted);
        turn(300);
    };
    // Clicks on `mix` once the players have woken to its sound.
    const auto lags = [&](AudioObjectID mix) {
        const auto uid = *manager.stringProperty(mix, kAudioDevicePropertyDeviceUID);
        turn(500);
        rig.farLagsMs(uid, 2);
        return rig.farLagsMs(uid, seconds);
    };
    for (auto _ : state) {
        mute("two", true);
        std::string feed;
        rooms.prepare(feed);
        const auto bare =
            local.createMultiOutputDevice({ArrivalRig::nearSink, feed}, ArrivalRig::nearSink);
        const auto feedLag = testing::medianOfLast(lags(bare), 10);
        local.destroyMultiOutputDevice(bare);

        const auto mix = manager.createMultiOutputDevice(
            {ArrivalRig::nearSink, snapcastPlayerUID("one"), snapcastPlayerUID("two")},
            ArrivalRig::nearSink,
            {{snapcastPlayerUID("one"), roomDelayMs}, {snapcastPlayerUID("two"), roomDelayMs}});
        const auto first = testing::medianOfLast(lags(mix), 10);
        mute("two", false);
        mute("one", true);
        const auto secondLag = testing::medianOfLast(lags(mix), 10);
        mute("one", false);
        manager.destroyMultiOutputDevice(mix);
        turn(300);
        if (!feedLag || !first || !secondLag) {
            state.SkipWithError("no click arrived on both sides");
            break;
        }
        state.counters["buffer_ms"] = SnapserverProcess::bufferMs;
        state.counters["feed_ms"] = *feedLag - roomDelayMs;
        state.counters["one_ms"] = *first;
        state.counters["two_ms"] = *secondLag;
        state.counters["spread_ms"] = std::fabs(*first - *secondLag);
    }
    server.interrupt(one, std::chrono::seconds(5));
    server.interrupt(two, std::chrono::seconds(5));
}

BENCHMARK(otherRoomsArrival<PrivateSoundServer::Kind::pulseAudio>)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(otherRoomsArrival<PrivateSoundServer::Kind::pipeWire>)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace echomesh

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
