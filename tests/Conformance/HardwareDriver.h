#pragma once

#include "Runtime/MainLoop.h"
#include "Services/AudioHardware.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace echomesh::testing {

// One hardware under the conformance suite, with the means to change its world as the user or
// another program would. The world starts with two output devices, "conformance_speakers"
// (48 kHz) and "conformance_dac" (USB, 96 kHz), both stereo with software volume, the speakers
// as the default output, and an input-only device "conformance_mic".
class HardwareDriver {
  public:
    static constexpr const char* speakers = "conformance_speakers";
    static constexpr const char* dac = "conformance_dac";
    static constexpr const char* microphone = "conformance_mic";

    virtual ~HardwareDriver() = default;

    virtual AudioHardware& hardware() = 0;
    // The queue listeners are registered with; only `runUntil` and `settle` turn it.
    virtual MainLoop& loop() = 0;
    // Turns the loop until `condition` holds; says whether it came to hold.
    virtual bool runUntil(const std::function<bool()>& condition) = 0;
    // Turns the loop until whatever is on its way has arrived.
    virtual void settle() = 0;

    // Changes made elsewhere.
    virtual void addOutput(const std::string& uid, const std::string& name, double rate) = 0;
    virtual void removeDevice(const std::string& uid) = 0;
    virtual void setVolumeElsewhere(const std::string& uid, float volume) = 0;
    virtual void setDefaultElsewhere(const std::string& uid) = 0;
    // The server going away, and a new one coming up with the world's three devices.
    virtual void stopServer() = 0;
    virtual void startServer() = 0;

    // Whether a new multi-output device runs at its clock member's rate (PipeWire's combined
    // sink runs at the graph's rate whatever it is asked for).
    virtual bool multiOutputTakesClockRate() const = 0;
};

struct HardwareDriverFactory {
    std::string name;
    std::function<std::unique_ptr<HardwareDriver>()> make;
};

// Names the parameter in gtest's messages.
inline void PrintTo(const HardwareDriverFactory& factory, std::ostream* out) {
    *out << factory.name;
}

inline std::string driverName(const ::testing::TestParamInfo<HardwareDriverFactory>& info) {
    return info.param.name;
}

} // namespace echomesh::testing
