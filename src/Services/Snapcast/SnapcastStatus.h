#pragma once

// What a Snapcast server says about its players, groups and streams, as plain data. No JSON
// here: SnapcastProtocol reads the server's messages into these.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace echomesh {

// One player (a snapclient) the server knows, connected or not.
struct SnapcastClient {
    std::string id;
    // The name given to the player; empty where it has none.
    std::string configName;
    std::string hostName;
    bool connected = false;
    int volumePercent = 100;
    bool muted = false;
    // How much earlier the player plays than the stream's time, in ms.
    int latencyMs = 0;

    // The name given to the player, else its host's name, else its id.
    const std::string& name() const;

    friend bool operator==(const SnapcastClient&, const SnapcastClient&) = default;
};

struct SnapcastGroup {
    std::string id;
    std::string streamID;
    std::vector<std::string> clientIDs;

    friend bool operator==(const SnapcastGroup&, const SnapcastGroup&) = default;
};

struct SnapcastStream {
    std::string id;
    // "idle", "playing", "unknown"…
    std::string status;
    // Where a pipe stream reads from; empty for other kinds.
    std::string pipePath;

    friend bool operator==(const SnapcastStream&, const SnapcastStream&) = default;
};

struct SnapcastServerStatus {
    // In the server's order: by group, then within the group.
    std::vector<SnapcastClient> clients;
    std::vector<SnapcastGroup> groups;
    std::vector<SnapcastStream> streams;

    const SnapcastClient* client(const std::string& id) const;
    SnapcastClient* client(const std::string& id);
    // The group the player is in; none when no group names it.
    const SnapcastGroup* groupOf(const std::string& clientID) const;
    const SnapcastStream* stream(const std::string& id) const;

    friend bool operator==(const SnapcastServerStatus&, const SnapcastServerStatus&) = default;
};

// The notifications that change what the program shows or plays; others are read as none.
namespace snapcast {
struct ServerUpdated {
    SnapcastServerStatus status;
};
// Client.OnConnect and Client.OnDisconnect carry the whole player.
struct ClientChanged {
    SnapcastClient client;
};
struct VolumeChanged {
    std::string clientID;
    int percent = 0;
    bool muted = false;
};
struct LatencyChanged {
    std::string clientID;
    int latencyMs = 0;
};
struct NameChanged {
    std::string clientID;
    std::string name;
};
struct StreamChanged {
    std::string groupID;
    std::string streamID;
};
struct StreamUpdated {
    SnapcastStream stream;
};
} // namespace snapcast

using SnapcastNotification =
    std::variant<snapcast::ServerUpdated, snapcast::ClientChanged, snapcast::VolumeChanged,
                 snapcast::LatencyChanged, snapcast::NameChanged, snapcast::StreamChanged,
                 snapcast::StreamUpdated>;

// Brings `status` up to date with `notification`; says whether anything changed. A change to a
// player or group the status does not know waits for the next whole status; a player or stream
// it does not know is added (a player without a group until then).
bool applyNotification(SnapcastServerStatus& status, const SnapcastNotification& notification);

} // namespace echomesh
