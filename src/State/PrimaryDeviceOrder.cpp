#include "State/PrimaryDeviceOrder.h"

#include <algorithm>

namespace echomesh {

bool precedesAsPrimary(const AudioDevice& a, const AudioDevice& b) {
    const bool aWired = a.group() == Group::wired;
    const bool bWired = b.group() == Group::wired;
    if (aWired != bWired) {
        return aWired;
    }
    return a.nominalSampleRate > b.nominalSampleRate;
}

std::optional<AudioDevice> primaryDevice(const std::vector<AudioDevice>& candidates) {
    // The first minimum is the head of a stable sort by the same order.
    const auto first = std::min_element(candidates.begin(), candidates.end(), precedesAsPrimary);
    if (first == candidates.end()) {
        return std::nullopt;
    }
    return *first;
}

} // namespace echomesh
