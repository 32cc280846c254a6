#pragma once

#include "State/AggregateState.h"
#include "State/DisconnectEvent.h"

#include <string>
#include <vector>

namespace echomesh {

// The members a rebuild keeps: the mix's without every entry of the one that left, in their
// stored order. The disconnect banner names its action by the same count the rebuild acts on.
std::vector<std::string> remainingMemberUIDs(const AggregateState& mix,
                                             const DisconnectEvent& event);

// Two or more members make a mix of their own; with fewer, a rebuild resets instead.
inline bool remainsAMix(const std::vector<std::string>& remainingUIDs) {
    return remainingUIDs.size() >= 2;
}

} // namespace echomesh
