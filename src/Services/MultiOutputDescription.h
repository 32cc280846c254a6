#pragma once

#include "HardwareTypes/AudioHardwareTypes.h"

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
};

// Reads `description`; -50 when it has no non-empty "uid", no "name", no members, or a member
// without a "uid".
OSStatus readMultiOutputDescription(const AudioDictionary& description,
                                    MultiOutputDescription& outDescription);

} // namespace echomesh
