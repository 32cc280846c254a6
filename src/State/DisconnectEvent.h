#pragma once

#include <string>

namespace echomesh {

// A member of the active mix that is no longer listed.
struct DisconnectEvent {
    std::string deviceUID;
    std::string deviceName;

    friend bool operator==(const DisconnectEvent&, const DisconnectEvent&) = default;
};

} // namespace echomesh
