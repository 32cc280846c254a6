/*
 * Puts the simulated hardware behind the driver interface of the conformance suite. The
 * constructor builds the world the suite starts from, and changes made elsewhere go straight to
 * the simulation. A test then turns the manual loop through `runUntil` or `settle` to have what is
 * queued there delivered.
 */
#pragma once

#include "Conformance/HardwareDriver.h"
#include "Runtime/ManualMainLoop.h"
#include "Services/Simulated/SimulatedAudioHardware.h"

namespace echomesh::testing {

// The simulated hardware under the conformance suite; a hardware built over it can stand in.
class SimulatedDriver : public HardwareDriver {
  public:
    SimulatedDriver() {
        addOutput(speakers, "Conformance Speakers", 48000);
        // `addOutput` makes a USB device, which suits the DAC, so the speakers are given their
        // built-in transport afterwards.
        hardware_.changeDevice(*hardware_.deviceWithUID(speakers), [](auto& device) {
            device.transport = kAudioDeviceTransportTypeBuiltIn;
        });
        addOutput(dac, "Conformance DAC", 96000);
        hardware_.addDevice(
            SimulatedAudioHardware::inputOnlyDevice(microphone, "Conformance Microphone"));
        hardware_.makeDefaultOutput(*hardware_.deviceWithUID(speakers));
        // Drains what the setup left in the queue, so that a test starts with nothing on its way.
        loop_.runUntilIdle();
    }

    AudioHardware& hardware() override { return hardware_; }
    MainLoop& loop() override { return loop_; }
    bool runUntil(const std::function<bool()>& condition) override {
        // There is no waiting: the queue is run dry once, and a condition that does not hold by
        // then is reported as false.
        loop_.runUntilIdle();
        return condition();
    }
    void settle() override { loop_.runUntilIdle(); }

    void addOutput(const std::string& uid, const std::string& name, double rate) override {
        hardware_.addDevice(
            SimulatedAudioHardware::outputDevice(uid, name, TransportType::usb, rate));
    }
    void removeDevice(const std::string& uid) override {
        // The uid must name a present device, as the lookup is dereferenced unchecked.
        hardware_.removeDevice(*hardware_.deviceWithUID(uid));
    }
    void setVolumeElsewhere(const std::string& uid, float volume) override {
        hardware_.changeDevice(*hardware_.deviceWithUID(uid), [volume](auto& device) {
            for (auto& [element, state] : device.volumes) {
                state.scalar = volume;
            }
        });
    }
    void setDefaultElsewhere(const std::string& uid) override {
        hardware_.makeDefaultOutput(*hardware_.deviceWithUID(uid));
    }
    void stopServer() override { hardware_.setServerReachable(false); }
    void startServer() override { hardware_.setServerReachable(true); }
    bool multiOutputTakesClockRate() const override { return true; }

  protected:
    SimulatedAudioHardware& simulated() { return hardware_; }

  private:
    ManualMainLoop loop_;
    SimulatedAudioHardware hardware_;
};

} // namespace echomesh::testing
