#include "State/PrimaryDeviceOrder.h"

#include "Models/SnapcastPlayer.h"

#include <algorithm>

namespace echomesh {

bool precedesAsPrimary(const AudioDevice& a, const AudioDevice& b) {
    // A speaker in another room has no clock of this computer's: the mix runs on the Snapcast
    // feed's system clock in its place.
    const bool aLocal = !isSnapcastPlayer(a.uid);
    const bool bLocal = !isSnapcastPlayer(b.uid);
    if (aLocal != bLocal) {
        return aLocal;
    }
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
