/*
 * Grows a private server to the number of outputs asked for and hands back a manager that can
 * already find the last of them. Benchmarks of one kind share the server, its connection and its
 * manager, so what one run adds is still there for the next.
 */
#pragma once

// The private servers the benchmarks run against.

#include "Runtime/ManualMainLoop.h"
#include "Services/AudioDeviceManager.h"
#include "Services/PulseAudio/PulseAudioHardware.h"
#include "Support/PrivateSoundServer.h"

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace echomesh {

using testing::PrivateSoundServer;

inline constexpr auto pulseAudio = PrivateSoundServer::Kind::pulseAudio;
inline constexpr auto pipeWire = PrivateSoundServer::Kind::pipeWire;

// One server per kind for the whole run; sinks are only ever added, as loading them is slow.
class BenchServer {
  public:
    static BenchServer& of(PrivateSoundServer::Kind kind) {
        static std::map<PrivateSoundServer::Kind, std::unique_ptr<BenchServer>> servers;
        // The first lookup of a kind inserts an empty pointer, which the next lines fill.
        auto& server = servers[kind];
        if (!server) {
            server = std::make_unique<BenchServer>(kind);
        }
        return *server;
    }

    explicit BenchServer(PrivateSoundServer::Kind kind) : server_(kind) {}

    AudioDeviceManager& withOutputs(int outputs) {
        // Counts on from the sinks already loaded: after 20, a request for 200 adds sink_20 to
        // sink_199, and a later request for 2 adds none.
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
        // Looks only for the last sink asked for, sink_19 for 20, so outputs must be at least 1.
        while (!manager_->deviceIDForUID("sink_" + std::to_string(outputs - 1))) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the server did not list every sink");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return *manager_;
    }

    const std::string& address() const { return server_.address(); }

  private:
    // Members are destroyed in reverse order: the manager goes before the hardware and loop it
    // refers to, and the server goes last.
    PrivateSoundServer server_;
    int added_ = 0;
    ManualMainLoop loop_;
    std::unique_ptr<PulseAudioHardware> hardware_;
    std::unique_ptr<AudioDeviceManager> manager_;
};

} // namespace echomesh
