/*
 * Works on a copy of the mix's member list, so the caller's mix still holds the departed UID.
 */
#include "State/RemainingMembers.h"

#include <algorithm>

namespace echomesh {

std::vector<std::string> remainingMemberUIDs(const AggregateState& mix,
                                             const DisconnectEvent& event) {
    auto remaining = mix.deviceUIDs;
    std::erase(remaining, event.deviceUID);
    return remaining;
}

} // namespace echomesh
