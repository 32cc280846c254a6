/*
 * Gives the sound server suites a running private server, a connected backend and a device manager
 * for each test. SetUp builds them from the server upwards and TearDown takes them apart the other
 * way round, since each layer refers to the one below. Tests change the server directly through
 * `server`, then call runUntil to turn the loop until the manager shows the effect.
 */
#pragma once

#include "Runtime/ManualMainLoop.h"
#include "Services/AudioDeviceManager.h"
#include "Services/PulseAudio/PulseAudioHardware.h"
#include "Support/PrivateSoundServer.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace echomesh::testing {

// A private server (PulseAudio or PipeWire, by parameter) with the standard devices and an
// input-only source, the real backend connected to it, and a manager over both.
class SoundServerTest : public ::testing::TestWithParam<PrivateSoundServer::Kind> {
  protected:
    // These names serve both as device UIDs and as keys into `modules`.
    static constexpr const char* builtIn = "alsa_output.pci-0000_00_1f.3.analog-stereo";
    static constexpr const char* usbDAC = "alsa_output.usb-Schiit_Modi-00.analog-stereo";
    static constexpr const char* headphones = "bluez_output.00_1B_66_AA_BB_CC.1";
    static constexpr const char* hdmi = "alsa_output.pci-0000_01_00.1.hdmi-stereo";
    static constexpr const char* microphone = "usb_microphone";

    void SetUp() override {
        server = std::make_unique<PrivateSoundServer>(GetParam());
        addStandardDevices();
        connect();
    }

    // The manager holds references to the backend and the loop, so it goes first; the loop is
    // drained before the server stops.
    void TearDown() override {
        manager.reset();
        hardware.reset();
        loop.runUntilIdle();
        server.reset();
    }

    void addStandardDevices() {
        for (const auto& sink : PrivateSoundServer::standardSinks()) {
            modules[sink.name] = server->addSink(sink);
        }
        modules[microphone] = server->addInputOnlySource(microphone, "USB Microphone");
        server->setDefaultSink(builtIn);
    }

    // Also called by tests that imitate a new start of the app on a running server. They must
    // reset `manager` and then `hardware` first: assigning a new backend here would destroy the
    // old one under a manager that still refers to it. If the connection fails, the assertion
    // returns from this function only and `manager` stays null.
    void connect() {
        hardware = std::make_unique<PulseAudioHardware>(PulseAudioHardware::Options{
            server->address(), std::chrono::milliseconds(1000), std::chrono::milliseconds(100)});
        ASSERT_TRUE(hardware->waitUntilConnected(std::chrono::seconds(10)));
        manager = std::make_unique<AudioDeviceManager>(*hardware, loop);
    }

    // The server answers in its own time: turn the main loop until `condition` holds.
    bool runUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        // The timeout bounds the waiting, not the condition: a slow call inside it can run past
        // the deadline, and its result still counts.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            loop.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        loop.runPending();
        return true;
    }

    // Looks in the manager's list of outputs, which leaves aggregates out, so a multi-output
    // device is not found here.
    bool listed(const std::string& uid) {
        const auto devices = manager->allOutputDevices();
        return std::any_of(devices.begin(), devices.end(),
                           [&](const AudioDevice& device) { return device.uid == uid; });
    }

    // Gives 0 for a UID the manager does not know, so a test can wait for a device with `idOf(uid)
    // != 0`.
    AudioObjectID idOf(const std::string& uid) { return manager->deviceIDForUID(uid).value_or(0); }

    ManualMainLoop loop;
    std::unique_ptr<PrivateSoundServer> server;
    std::unique_ptr<PulseAudioHardware> hardware;
    std::unique_ptr<AudioDeviceManager> manager;
    // Module index by sink or source name, as server->unloadModule needs it to make a device
    // disappear.
    std::map<std::string, std::uint32_t> modules;
};

// The servers every backend suite runs on: PulseAudio, and PipeWire with its PulseAudio server.
inline auto bothServers() {
    return ::testing::Values(PrivateSoundServer::Kind::pulseAudio,
                             PrivateSoundServer::Kind::pipeWire);
}

inline std::string serverName(const ::testing::TestParamInfo<PrivateSoundServer::Kind>& info) {
    return PrivateSoundServer::nameOf(info.param);
}

} // namespace echomesh::testing
