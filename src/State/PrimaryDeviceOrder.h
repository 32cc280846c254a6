#pragma once

#include "Models/AudioDevice.h"

#include <optional>
#include <vector>

namespace echomesh {

// Whether `a` makes a better clock master than `b`: an output of this computer before a speaker
// in another room, then a wired device before one that is not, then the higher nominal sample
// rate.
bool precedesAsPrimary(const AudioDevice& a, const AudioDevice& b);

// The first of `candidates` in the primary-device order, ties going to the earlier device;
// none when there are no candidates.
std::optional<AudioDevice> primaryDevice(const std::vector<AudioDevice>& candidates);

} // namespace echomesh
