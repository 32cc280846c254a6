#pragma once

#include "Services/AudioDeviceManager.h"

#include <string>

namespace echomesh {

// What the audio layer sees, as text for a user or a bug report: the default output, every
// output with its transport, rate, latency and volume control, and the input-only devices.
std::string probeReport(const AudioDeviceManager& manager);

} // namespace echomesh
