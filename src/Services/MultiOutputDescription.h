#pragma once

#include "HardwareTypes/AudioHardwareTypes.h"
#include "Models/SyncOffset.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace echomesh {

// What a multi-output device description asks for, as every hardware reads it.
struct MultiOutputDescription {
    std::string uid;
    std::string name;
    // In the order given, each UID once.
    std::vector<std::string> memberUIDs;
    // The clock: the "master" when it is one of the members, otherwise the first member.
    std::string clockUID;
    // Member UID -> its sync offset in ms, for the members whose offset is not 0.
    std::map<std::string, std::uint32_t> syncOffsetsMs;

    // How long the member at `position` must be held back so that every member sounds with
    // the latest one.
    std::uint32_t waitOfMemberMs(std::size_t position) const;
    // The largest offset: how much later than its members report the device sounds.
    std::uint32_t largestSyncOffsetMs() const;
};

// Reads `description`; -50 when it has no non-empty "uid", no "name", no members, a member
// without a "uid", or a sync offset that is not a whole number of ms from 0 to 5000.
OSStatus readMultiOutputDescription(const AudioDictionary& description,
                                    MultiOutputDescription& outDescription);

} // namespace echomesh
