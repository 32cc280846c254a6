// How far apart a mix's two members sound, on each server: a near member and a far one whose
// sound is held back 200 ms by a loopback the server cannot see. Measured with the far member's
// offset 0 ("before") and then set to that gap ("after"), at one click a second for a minute;
// "settle" is how long the server took, from the mix's start, until every later click was
// within 5 ms, and "worst after 10 s" the widest gap from then on.

#include "BenchServer.h"
#include "Measurement/ArrivalEstimate.h"
#include "Measurement/MeasurementSignal.h"
#include "State/OffsetMeasurement.h"
#include "Support/ArrivalCheck.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>

namespace echomesh {
namespace {

using testing::ArrivalRig;

template <PrivateSoundServer::Kind kind>
void syncArrival(benchmark::State& state) {
    PrivateSoundServer server(kind);
    const ArrivalRig rig(server, 200);
    PulseAudioHardware hardware(PulseAudioHardware::Options{
        server.address(), std::chrono::seconds(1), std::chrono::milliseconds(100)});
    ManualMainLoop loop;
    AudioDeviceManager manager(hardware, loop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!manager.deviceIDForUID(ArrivalRig::farSink)) {
        if (std::chrono::steady_clock::now() > deadline) {
            state.SkipWithError("the server did not list the rig");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto _ : state) {
        const auto before = testing::medianOfLast(rig.farLagsInMix(manager, 0, 12), 3);
        if (!before) {
            state.SkipWithError("no click arrived on both members");
            return;
        }
        const auto offset = syncOffsetFrom(*before);
        const auto after = rig.farLagsInMix(manager, offset, 60);
        state.counters["before_ms"] = *before;
        state.counters["offset_ms"] = offset;
        state.counters["after_ms"] = testing::medianOfLast(after, 3).value_or(-1);
        state.counters["settle_s"] = testing::settleSeconds(after, 5).value_or(-1);
        // Once in time, the mix must stay so: the widest gap from the tenth second on.
        double worst = 0;
        for (std::size_t click = 10; click < after.size(); ++click) {
            worst = std::max(worst, std::fabs(after[click]));
        }
        state.counters["worst_after_10s_ms"] = worst;
    }
}

BENCHMARK(syncArrival<pulseAudio>)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(syncArrival<pipeWire>)->Iterations(1)->Unit(benchmark::kSecond);

// Finding one take's sound in its recording, as the measurement does on the main thread after
// each take: the sweep in 1.2 s of a noisy room, 180 ms in.
void findArrivalInATake(benchmark::State& state) {
    const auto rate = OffsetMeasurement::rate;
    const auto sweep =
        measurementSweep(rate, OffsetMeasurement::soundSeconds, OffsetMeasurement::soundLevel);
    std::vector<float> recording(rate * 12 / 10);
    std::minstd_rand generator(7);
    std::normal_distribution<float> noise(0.0F, 0.05F);
    for (auto& sample : recording) {
        sample = noise(generator);
    }
    const auto start = static_cast<std::size_t>(rate) * 380 / 1000;
    for (std::size_t frame = 0; frame < sweep.size(); ++frame) {
        recording[start + frame] += sweep[frame];
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(findArrival(sweep, recording, rate));
    }
}

BENCHMARK(findArrivalInATake)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace echomesh
