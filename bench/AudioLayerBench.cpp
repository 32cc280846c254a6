// What listing the outputs and one panel redraw cost, on the simulated hardware and on private
// PulseAudio and PipeWire servers, with 2, 20 and 200 outputs.

#include "Runtime/ManualMainLoop.h"
#include "Services/AudioDeviceManager.h"
#include "Services/Simulated/SimulatedAudioHardware.h"
#include "Services/SoundServer/PulseAudioHardware.h"
#include "Support/PrivateSoundServer.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

#include <benchmark/benchmark.h>

namespace echomesh {
namespace {

using testing::PrivateSoundServer;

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

// One server per kind for the whole run; sinks are only ever added, as loading them is slow.
class Server {
  public:
    static Server& of(PrivateSoundServer::Kind kind) {
        static std::map<PrivateSoundServer::Kind, std::unique_ptr<Server>> servers;
        auto& server = servers[kind];
        if (!server) {
            server = std::make_unique<Server>(kind);
        }
        return *server;
    }

    explicit Server(PrivateSoundServer::Kind kind) : server_(kind) {}

    AudioDeviceManager& withOutputs(int outputs) {
        for (; added_ < outputs; ++added_) {
            server_.addSink({"sink_" + std::to_string(added_),
                             48000,
                             {{"device.description", "Output"}, {"device.bus", "usb"}}});
        }
        if (!hardware_) {
            hardware_ = std::make_unique<PulseAudioHardware>(PulseAudioHardware::Options{
                server_.address(), std::chrono::seconds(1), std::chrono::milliseconds(100)});
            manager_ = std::make_unique<AudioDeviceManager>(*hardware_, loop_);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!manager_->deviceIDForUID("sink_" + std::to_string(outputs - 1))) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the server did not list every sink");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return *manager_;
    }

  private:
    PrivateSoundServer server_;
    int added_ = 0;
    ManualMainLoop loop_;
    std::unique_ptr<PulseAudioHardware> hardware_;
    std::unique_ptr<AudioDeviceManager> manager_;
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
    auto& manager = Server::of(kind).withOutputs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.allOutputDevices());
    }
}

template <PrivateSoundServer::Kind kind>
void panelRedrawServer(benchmark::State& state) {
    const auto outputs = static_cast<std::size_t>(state.range(0));
    auto& manager = Server::of(kind).withOutputs(static_cast<int>(outputs));
    // The server keeps the sinks of the larger runs before: redraw as many rows as asked.
    auto devices = manager.allOutputDevices();
    devices.resize(std::min(devices.size(), outputs));
    for (auto _ : state) {
        benchmark::DoNotOptimize(panelRedraw(manager, devices));
    }
}

constexpr auto pulseAudio = PrivateSoundServer::Kind::pulseAudio;
constexpr auto pipeWire = PrivateSoundServer::Kind::pipeWire;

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
