/*
 * Runs the AudioHardwareConformance suite against PulseAudioHardware, once on a private PulseAudio
 * server and once on a PipeWire one. The driver makes its changes on the server itself, past the
 * backend, so the backend has to notice them as it would another program's. The suite then turns
 * the manual main loop through runUntil or settle to let reports arrive. A map from UID to module
 * index lets a device be unloaded later by the name it was added under.
 */
#include "Conformance/AudioHardwareConformance.h"
#include "Runtime/ManualMainLoop.h"
#include "Services/PulseAudio/PulseAudioHardware.h"
#include "Support/PrivateSoundServer.h"

#include <chrono>
#include <cmath>
#include <map>
#include <thread>

namespace echomesh::testing {
namespace {

using namespace std::chrono_literals;

// The conformance world on a private server: null sinks as the outputs, a pipe source as the
// input-only device.
class ServerDriver final : public HardwareDriver {
  public:
    // The devices are loaded before the backend connects, so its first view of the server already
    // holds them.
    explicit ServerDriver(PrivateSoundServer::Kind kind) : server_(kind) {
        addWorld();
        hardware_ = std::make_unique<PulseAudioHardware>(
            PulseAudioHardware::Options{server_.address(), 1000ms, 100ms});
        if (!hardware_->waitUntilConnected(10s)) {
            throw std::runtime_error("the private server did not answer");
        }
        // WirePlumber settles the default in its own time.
        runUntil([this] { return hasDefault(speakers); });
    }

    // The backend goes first, while the loop and the server still exist; what is left in the
    // loop's queue then runs before the loop itself is destroyed.
    ~ServerDriver() override {
        hardware_.reset();
        loop_.runUntilIdle();
    }

    AudioHardware& hardware() override { return *hardware_; }
    MainLoop& loop() override { return loop_; }

    // The condition is tested before the deadline, so one that already holds succeeds at once. The
    // extra turn on success delivers what was queued while it was being tested.
    bool runUntil(const std::function<bool()>& condition) override {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            loop_.runPending();
            std::this_thread::sleep_for(5ms);
        }
        loop_.runPending();
        return true;
    }

    // The server reports within milliseconds; what has not come after 300 ms is not coming.
    void settle() override {
        const auto end = std::chrono::steady_clock::now() + 300ms;
        while (std::chrono::steady_clock::now() < end) {
            loop_.runPending();
            std::this_thread::sleep_for(5ms);
        }
    }

    void addOutput(const std::string& uid, const std::string& name, double rate) override {
        addOutputModule(uid, name, static_cast<std::uint32_t>(rate), "usb");
    }
    // Takes only a UID that was added since the last server start: for any other, at() throws
    // std::out_of_range.
    void removeDevice(const std::string& uid) override {
        server_.unloadModule(modules_.at(uid));
        modules_.erase(uid);
    }
    void setVolumeElsewhere(const std::string& uid, float volume) override {
        // pactl takes a percentage, so 0.5 becomes "50%"; lround goes to the nearest whole percent
        // where a cast would cut off.
        server_.pactl({"set-sink-volume", uid, std::to_string(std::lround(volume * 100)) + "%"});
    }
    void setDefaultElsewhere(const std::string& uid) override { server_.setDefaultSink(uid); }
    // Module indexes mean nothing once their server has stopped, so the map is emptied with it.
    // startServer fills it again with the standard devices only; an output added through addOutput
    // does not come back.
    void stopServer() override {
        server_.stop();
        modules_.clear();
    }
    void startServer() override {
        server_.start();
        addWorld();
    }
    bool multiOutputTakesClockRate() const override {
        return server_.kind() == PrivateSoundServer::Kind::pulseAudio;
    }

  private:
    void addWorld() {
        addOutputModule(speakers, "Conformance Speakers", 48000, "pci");
        addOutputModule(dac, "Conformance DAC", 96000, "usb");
        modules_[microphone] = server_.addInputOnlySource(microphone, "Conformance Microphone");
        server_.setDefaultSink(speakers);
    }

    void addOutputModule(const std::string& uid, const std::string& name, std::uint32_t rate,
                         const std::string& bus) {
        modules_[uid] =
            server_.addSink({uid, rate, {{"device.description", name}, {"device.bus", bus}}});
    }

    // Asks through the backend, not the server: first the default output's ID, then that device's
    // UID. A missing ID or a failed UID read counts as "not yet", which lets runUntil keep
    // polling.
    bool hasDefault(const std::string& uid) {
        AudioPropertyValue value;
        hardware_->getPropertyData(kAudioObjectSystemObject,
                                   kAudioHardwareDefaultOutputDeviceAddress, value);
        const auto* id = std::get_if<std::uint32_t>(&value);
        AudioPropertyValue name;
        return id != nullptr &&
               hardware_->getPropertyData(*id, globalAddress(kAudioDevicePropertyDeviceUID),
                                          name) == noErr &&
               name == AudioPropertyValue{uid};
    }

    // Members are destroyed in reverse order, so the backend goes before the loop and the server
    // even when the constructor throws and the destructor never runs.
    PrivateSoundServer server_;
    ManualMainLoop loop_;
    std::unique_ptr<PulseAudioHardware> hardware_;
    std::map<std::string, std::uint32_t> modules_;
};

// Each entry holds a function, not a driver, so a server starts only when the factory is called.
INSTANTIATE_TEST_SUITE_P(
    Servers, AudioHardwareConformance,
    ::testing::Values(HardwareDriverFactory{"PulseAudio",
                                            [] {
                                                return std::make_unique<ServerDriver>(
                                                    PrivateSoundServer::Kind::pulseAudio);
                                            }},
                      HardwareDriverFactory{"PipeWire",
                                            [] {
                                                return std::make_unique<ServerDriver>(
                                                    PrivateSoundServer::Kind::pipeWire);
                                            }}),
    driverName);

} // namespace
} // namespace echomesh::testing
