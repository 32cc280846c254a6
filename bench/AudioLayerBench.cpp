// What listing the outputs and one panel redraw cost, on the simulated hardware and on private
// PulseAudio and PipeWire servers, with 2, 20 and 200 outputs.

#include "BenchServer.h"
#include "Runtime/ManualMainLoop.h"
#include "Services/AudioDeviceManager.h"
#include "Services/Simulated/SimulatedAudioHardware.h"

#include <algorithm>

#include <benchmark/benchmark.h>

namespace echomesh {
namespace {

// The reads the panel makes per redraw: whether each row's volume can be set (elements 0 and
// 1), and the latency the aggregate card shows.
double panelRedraw(const AudioDeviceManager& manager, const std::vector<AudioDevice>& devices) {
    double total = 0;
    for (const auto& device : devices) {
        for (const AudioObjectPropertyElement element : {0U, 1U}) {
            bool settable = false;
            manager.hardware().isPropertySettable(
                device.id, outputAddress(kAudioDevicePropertyVolumeScalar, element), settable);
            total += settable ? 1 : 0;
        }
        total += manager.reportedLatencyMs(device.id);
    }
    return total;
}

struct Simulated {
    explicit Simulated(int outputs) {
        hardware.setLogging(false);
        for (int index = 0; index < outputs; ++index) {
            hardware.addDevice(SimulatedAudioHardware::outputDevice(
                "sink_" + std::to_string(index), "Output " + std::to_string(index),
                TransportType::usb, 48000));
        }
    }
    ManualMainLoop loop;
    SimulatedAudioHardware hardware;
    AudioDeviceManager manager{hardware, loop};
};

void allOutputDevicesSimulated(benchmark::State& state) {
    Simulated simulated(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(simulated.manager.allOutputDevices());
    }
}

void panelRedrawSimulated(benchmark::State& state) {
    Simulated simulated(static_cast<int>(state.range(0)));
    const auto devices = simulated.manager.allOutputDevices();
    for (auto _ : state) {
        benchmark::DoNotOptimize(panelRedraw(simulated.manager, devices));
    }
}

template <PrivateSoundServer::Kind kind>
void allOutputDevicesServer(benchmark::State& state) {
    auto& manager = BenchServer::of(kind).withOutputs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.allOutputDevices());
    }
}

template <PrivateSoundServer::Kind kind>
void panelRedrawServer(benchmark::State& state) {
    const auto outputs = static_cast<std::size_t>(state.range(0));
    auto& manager = BenchServer::of(kind).withOutputs(static_cast<int>(outputs));
    // The server keeps the sinks of the larger runs before: redraw as many rows as asked.
    auto devices = manager.allOutputDevices();
    devices.resize(std::min(devices.size(), outputs));
    for (auto _ : state) {
        benchmark::DoNotOptimize(panelRedraw(manager, devices));
    }
}

BENCHMARK(allOutputDevicesSimulated)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(panelRedrawSimulated)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(allOutputDevicesServer<pulseAudio>)
    ->Arg(2)
    ->Arg(20)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(panelRedrawServer<pulseAudio>)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(allOutputDevicesServer<pipeWire>)
    ->Arg(2)
    ->Arg(20)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(panelRedrawServer<pipeWire>)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace echomesh

BENCHMARK_MAIN();
