#pragma once

#include "Runtime/DefaultsStore.h"
#include "Services/Snapcast/SnapcastControl.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace echomesh {

namespace DefaultsKeys {
inline constexpr std::string_view otherRooms = "otherRooms";
// The user's own Snapcast server, "host" or "host:port"; Echomesh runs its own without it.
inline constexpr std::string_view snapcastServer = "snapcastServer";
// That server's buffer (its stream.buffer), in ms.
inline constexpr std::string_view snapcastBufferMs = "snapcastBufferMs";
// The ports of Echomesh's own server: the players', and the control port on this machine.
inline constexpr std::string_view snapcastStreamPort = "snapcastStreamPort";
inline constexpr std::string_view snapcastControlPort = "snapcastControlPort";
} // namespace DefaultsKeys

// How the speakers in other rooms are reached, from the settings. A setting that cannot be
// used counts as absent (and is kept for the user to mend, as every unreadable setting is).
struct OtherRoomsSettings {
    bool enabled = false;
    // The user's server; none for Echomesh's own.
    std::optional<SnapcastControl::Endpoint> server;
    // A server setting that names no host, as it was written: nothing is played until mended.
    std::optional<std::string> unreadableServer;
    // Snapcast's default.
    std::uint32_t serverBufferMs = 1000;
    std::uint16_t streamPort = 1704;
    std::uint16_t controlPort = 1705;

    static OtherRoomsSettings read(const DefaultsStore& defaults);

    friend bool operator==(const OtherRoomsSettings&, const OtherRoomsSettings&) = default;
};

// "host", "host:port" or "[IPv6]:port", with 1705 where no port is given; none for anything
// else (a host name of other characters than letters, digits, dots and hyphens, a port outside
// 1...65535).
std::optional<SnapcastControl::Endpoint> snapcastEndpointFrom(std::string_view text);

} // namespace echomesh
