#pragma once

// Snapcast's control protocol: JSON-RPC 2.0, one object per line. Reads what the server sends
// and writes the requests the program makes. What the server sends is outside input: a message
// is read whole and strictly, or not at all.

#include "Services/Snapcast/SnapcastStatus.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace echomesh {

// The answer to one of the program's requests.
struct SnapcastAnswer {
    std::int64_t id = 0;
    // The server's words for why the request failed; none when it succeeded.
    std::optional<std::string> error;
    // The whole status, where the answer carries one (Server.GetStatus).
    std::optional<SnapcastServerStatus> status;
};

using SnapcastMessage = std::variant<SnapcastAnswer, SnapcastNotification>;

// The longest message read; anything longer is not Snapcast's.
inline constexpr std::size_t longestSnapcastMessage = 4 * 1024 * 1024;

// One line from the server (without its line end), or none for anything that is not an answer
// to a request or a notification the program follows: not JSON, nested too deep, a field of
// the wrong type, a number out of range.
std::optional<SnapcastMessage> readSnapcastMessage(std::string_view line);

// The requests, each one line without its line end.
std::string snapcastStatusRequest(std::int64_t id);
std::string snapcastVolumeRequest(std::int64_t id, const std::string& clientID, int percent,
                                  bool muted);
std::string snapcastLatencyRequest(std::int64_t id, const std::string& clientID, int latencyMs);
std::string snapcastStreamRequest(std::int64_t id, const std::string& groupID,
                                  const std::string& streamID);

} // namespace echomesh
