#pragma once

#include <string>
#include <string_view>

namespace echomesh {

// A Snapcast player (a speaker in another room) is an output like any other; its UID is the
// Snapcast client's id behind this prefix, which no sink name can have.
inline constexpr std::string_view snapcastPlayerUIDPrefix = "snapcast:";

inline bool isSnapcastPlayer(std::string_view uid) {
    return uid.starts_with(snapcastPlayerUIDPrefix);
}

inline std::string snapcastPlayerUID(std::string_view clientID) {
    return std::string(snapcastPlayerUIDPrefix) + std::string(clientID);
}

// The client id of a player's UID; empty for any other UID.
inline std::string snapcastClientID(std::string_view uid) {
    return isSnapcastPlayer(uid) ? std::string(uid.substr(snapcastPlayerUIDPrefix.size()))
                                 : std::string();
}

} // namespace echomesh
