#pragma once

#include "HardwareTypes/AudioHardwareTypes.h"
#include "Models/SyncOffset.h"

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
    // The members' sync offsets it was made with; members without one are not listed.
    SyncOffsets syncOffsetsMs;

    friend bool operator==(const AggregateState&, const AggregateState&) = default;
};

} // namespace echomesh
