#pragma once

#include "HardwareTypes/AudioHardwareTypes.h"

#include <string>
#include <vector>

namespace echomesh {

// The active multi-output device; created whole, replaced or cleared whole.
struct AggregateState {
    // Members in the order they were handed to the device.
    std::vector<std::string> deviceUIDs;
    // The clock master.
    std::string primaryUID;
    // The primary's nominal rate when the mix was built.
    double sampleRate = 0;
    // The default output before fusing; empty when none was known.
    std::string originalDefaultUID;
    AudioObjectID multiOutputDeviceID = kAudioObjectUnknown;

    friend bool operator==(const AggregateState&, const AggregateState&) = default;
};

} // namespace echomesh
