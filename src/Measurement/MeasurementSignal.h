#pragma once

#include <vector>

namespace echomesh {

// The sound an output plays to be found in a recording of the room: a logarithmic sine sweep,
// from 200 Hz to 8 kHz (or just under half the rate, where that is lower), faded in and out over
// 10 ms so that it starts and ends without a click. Easy to find under noise and room echoes,
// as every frequency has its moment. `level` is the peak, from 0 to 1.
std::vector<float> measurementSweep(double rate, double seconds, float level);

} // namespace echomesh
