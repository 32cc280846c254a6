#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace echomesh {

// How much later one output of a mix sounds than the others, in ms: the mix holds the other
// members back by that much so that all of them sound together.
inline constexpr std::uint32_t longestSyncOffsetMs = 5000;

// Device UID -> its offset in ms; a device without one has 0.
using SyncOffsets = std::map<std::string, std::uint32_t>;

// The offset that `milliseconds` asks for: the nearest whole millisecond, from 0 to 5000; 0 for
// anything that is not a number. Whole milliseconds are what the delay stages take, and what
// the command line, D-Bus and the settings give; only the panel's slider moves in 5 ms steps.
std::uint32_t syncOffsetFrom(double milliseconds);

} // namespace echomesh
