// What a fuse costs the backend beyond the server's own work, in the same run on the same
// server: the combine module loaded by a bare libpulse client; the same client making the whole
// fuse's requests (load, default output, two volumes), each waited for; and the backend's
// create, default-output write and member volumes. The 600 ms wait of a fuse is in none.

#include "BareSoundServerClient.h"
#include "BenchServer.h"

#include <benchmark/benchmark.h>

namespace echomesh {
namespace {

// Each run loads hundreds of modules; thousands would measure the server's backlog instead.
constexpr benchmark::IterationCount iterations = 300;

// Two members, as the smallest mix.
constexpr const char* first = "sink_0";
constexpr const char* second = "sink_1";

template <PrivateSoundServer::Kind kind>
void bareCombineModuleLoad(benchmark::State& state) {
    auto& server = BenchServer::of(kind);
    server.withOutputs(2);
    BareSoundServerClient client(server.address());
    int run = 0;
    for (auto _ : state) {
        const auto module = client.loadModule(
            "module-combine-sink", "sink_name=bare_" + std::to_string(run++) + " slaves=" + first +
                                       "," + second + " rate=48000");
        state.PauseTiming();
        client.unloadModule(module);
        state.ResumeTiming();
    }
}

template <PrivateSoundServer::Kind kind>
void bareFuseRequests(benchmark::State& state) {
    auto& server = BenchServer::of(kind);
    server.withOutputs(2);
    BareSoundServerClient client(server.address());
    int run = 0;
    double volume = 0.5;
    for (auto _ : state) {
        const auto name = "bare_fuse_" + std::to_string(run++);
        const auto module = client.loadModule(
            "module-combine-sink", "sink_name=" + name + " slaves=" + first + "," + second);
        client.setDefaultSink(name);
        client.setSinkVolume(first, volume);
        client.setSinkVolume(second, volume);
        state.PauseTiming();
        volume = volume > 0.4 ? 0.3 : 0.5;
        client.setDefaultSink(first);
        client.unloadModule(module);
        state.ResumeTiming();
    }
}

// The bare runs before make the server report thousands of changes, and every client of ours
// asks after each: until the server has answered them all, our calls wait behind them. The
// server has caught up when a default-output write answers quickly three times in a row.
void waitUntilCaughtUp(const AudioDeviceManager& manager, AudioObjectID device) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int quick = 0; quick < 3;) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the server never caught up");
        }
        const auto start = std::chrono::steady_clock::now();
        try {
            manager.setDefaultOutputDevice(device);
        } catch (const AudioManagerError&) {
            quick = 0;
            continue;
        }
        quick =
            std::chrono::steady_clock::now() - start < std::chrono::milliseconds(5) ? quick + 1 : 0;
    }
}

template <PrivateSoundServer::Kind kind>
void fuseThroughTheBackend(benchmark::State& state) {
    auto& server = BenchServer::of(kind);
    auto& manager = server.withOutputs(2);
    const auto firstID = *manager.deviceIDForUID(first);
    const auto secondID = *manager.deviceIDForUID(second);
    waitUntilCaughtUp(manager, firstID);
    float volume = 0.5F;
    for (auto _ : state) {
        const auto device = manager.createMultiOutputDevice({first, second}, first);
        manager.setDefaultOutputDevice(device);
        manager.setDeviceVolume(firstID, volume);
        manager.setDeviceVolume(secondID, volume);
        state.PauseTiming();
        volume = volume > 0.4F ? 0.3F : 0.5F; // a change each time, as a user's would be
        manager.setDefaultOutputDevice(firstID);
        manager.destroyMultiOutputDevice(device);
        state.ResumeTiming();
    }
}

BENCHMARK(bareCombineModuleLoad<pulseAudio>)->Iterations(iterations)->Unit(benchmark::kMillisecond);
BENCHMARK(bareFuseRequests<pulseAudio>)->Iterations(iterations)->Unit(benchmark::kMillisecond);
BENCHMARK(fuseThroughTheBackend<pulseAudio>)->Iterations(iterations)->Unit(benchmark::kMillisecond);
BENCHMARK(bareCombineModuleLoad<pipeWire>)->Iterations(iterations)->Unit(benchmark::kMillisecond);
BENCHMARK(bareFuseRequests<pipeWire>)->Iterations(iterations)->Unit(benchmark::kMillisecond);
BENCHMARK(fuseThroughTheBackend<pipeWire>)->Iterations(iterations)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace echomesh
