#pragma once

#include "Models/AudioDevice.h"
#include "Models/SyncOffset.h"
#include "State/AggregateState.h"
#include "Views/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace echomesh {

inline constexpr Color cardGreen{0.098, 0.639, 0.165, 1};
inline constexpr Color titleGreen{0.075, 0.467, 0.165, 1};
inline constexpr Color lightGreen{0.145, 0.769, 0.243, 1};

// The members to show, in their stored order; a member that is not listed is skipped.
std::vector<AudioDevice> aggDevices(const AggregateState& aggregate,
                                    const std::vector<AudioDevice>& devices);

// "2 devices · 48 kHz · ~12 ms" (a no-break space before the unit); without the latency where
// it reads 0 or fails.
std::string aggregateDetailLine(std::size_t memberCount, double sampleRate, double latencyMs);

struct DeviceChipInputs {
    AudioDevice device;
    bool isPrimary = false;
};
std::vector<DeviceChipInputs> deviceChips(const AggregateState& aggregate,
                                          const std::vector<AudioDevice>& devices);

// One row of the card's sync section: a member and the offset the user set for it.
struct SyncRowInputs {
    AudioDevice device;
    std::uint32_t offsetMs = 0;
};
std::vector<SyncRowInputs> syncRows(const AggregateState& aggregate,
                                    const std::vector<AudioDevice>& devices,
                                    const SyncOffsets& offsets);

} // namespace echomesh
