/*
 * Gives each test a fresh manager wired to simulated hardware, with helpers to add outputs and to
 * pick writes out of the call log.
 */
#pragma once

#include "Runtime/ManualMainLoop.h"
#include "Services/AudioDeviceManager.h"
#include "Services/Simulated/SimulatedAudioHardware.h"

#include <gtest/gtest.h>

namespace echomesh {

// A manager over simulated hardware and a hand-turned main loop.
class SimulatedHardwareTest : public ::testing::Test {
  protected:
    using Function = SimulatedAudioHardware::Function;

    AudioObjectID addOutput(const std::string& uid, const std::string& name,
                            TransportType transport = TransportType::builtIn, double rate = 48000) {
        return hardware.addDevice(SimulatedAudioHardware::outputDevice(uid, name, transport, rate));
    }

    // The writes made to one address of one device, in order.
    std::vector<AudioPropertyValue> writesTo(AudioObjectID object,
                                             const AudioObjectPropertyAddress& address) const {
        std::vector<AudioPropertyValue> values;
        for (const auto& call : hardware.calls(Function::setPropertyData)) {
            // The status is not looked at, so a logged write counts even if it was refused.
            if (call.object == object && call.address == address) {
                values.push_back(call.value);
            }
        }
        return values;
    }

    // Order matters: the manager is built from the other two, so they must be declared first,
    // which also means they are destroyed after it.
    ManualMainLoop loop;
    SimulatedAudioHardware hardware;
    AudioDeviceManager manager{hardware, loop};
};

} // namespace echomesh
