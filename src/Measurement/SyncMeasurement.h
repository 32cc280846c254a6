#pragma once

#include "Measurement/ArrivalEstimate.h"
#include "Models/SyncOffset.h"

#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// What the microphone heard of one output: one arrival per take (none where the take was not
// heard), each already measured from the moment its sound left for the output, so that when
// the streams happened to start does not count.
struct OutputTakes {
    std::string uid;
    std::vector<std::optional<Arrival>> takes;
};

// The measurement of one output.
struct OutputMeasurement {
    std::string uid;
    // How much later than the earliest output it sounds, in ms; none when it was not heard.
    std::optional<double> lateByMs;
    // The median take's confidence; 0 when not heard.
    double confidence = 0;
    // The offset it gets: its lateness on the 5 ms grid, or the one it had when not heard.
    std::uint32_t offsetMs = 0;
};

// More than half the takes of an output must be heard for it to count as heard.
inline constexpr double heardShare = 0.5;
// Takes this far from an output's median count towards its mean: a server's processing period
// (PipeWire's default is 21 ms) and less. Farther ones caught an echo or a noise.
inline constexpr double takeSpreadMs = 25;

// Each output's offset from what the microphone heard: the mean of its heard takes near their
// median, the highest and the lowest of them left out, less the earliest output's; the latest
// output sounds last and the others wait for it. An output that was not heard keeps `current`'s
// offset. With fewer than two outputs heard there is nothing to compare, and every output keeps its
// offset.
std::vector<OutputMeasurement> measuredSyncOffsets(const std::vector<OutputTakes>& outputs,
                                                   const SyncOffsets& current);

} // namespace echomesh
