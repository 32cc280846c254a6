/*
 * Looks up players, groups and streams in a server's status and brings that status up to date.
 * applyNotification() finds the entry a notification names by its id and writes where the value
 * differs, so its result tells the caller whether observers need to hear of it. The lookups return
 * pointers into the status's own vectors: they must not be kept across a notification, which may
 * grow or replace those vectors.
 */
#include "Services/Snapcast/SnapcastStatus.h"

#include <algorithm>

namespace echomesh {

namespace {

// Gives the first match, or null. `Items` is deduced with its constness, so the const and the
// changing client() share this search.
template <typename Items, typename Key>
auto* findByID(Items& items, const Key& id) {
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
    return found == items.end() ? nullptr : &*found;
}

template <typename T>
bool assignIfChanged(T& field, const T& value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

} // namespace

// The reference is to one of the player's own strings and holds only as long as the player does.
const std::string& SnapcastClient::name() const {
    if (!configName.empty()) {
        return configName;
    }
    return hostName.empty() ? id : hostName;
}

const SnapcastClient* SnapcastServerStatus::client(const std::string& id) const {
    return findByID(clients, id);
}

SnapcastClient* SnapcastServerStatus::client(const std::string& id) {
    return findByID(clients, id);
}

// Searches the groups in order, so a player listed in two of them is given the first.
const SnapcastGroup* SnapcastServerStatus::groupOf(const std::string& clientID) const {
    const auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
        return std::find(group.clientIDs.begin(), group.clientIDs.end(), clientID) !=
               group.clientIDs.end();
    });
    return found == groups.end() ? nullptr : &*found;
}

const SnapcastStream* SnapcastServerStatus::stream(const std::string& id) const {
    return findByID(streams, id);
}

bool applyNotification(SnapcastServerStatus& status, const SnapcastNotification& notification) {
    using namespace snapcast;
    if (const auto* update = std::get_if<ServerUpdated>(&notification)) {
        return assignIfChanged(status, update->status);
    }
    if (const auto* changed = std::get_if<ClientChanged>(&notification)) {
        if (auto* client = status.client(changed->client.id)) {
            return assignIfChanged(*client, changed->client);
        }
        status.clients.push_back(changed->client);
        return true;
    }
    if (const auto* volume = std::get_if<VolumeChanged>(&notification)) {
        auto* client = status.client(volume->clientID);
        // The single | is needed: both assignments must run. Going from 40 and unmuted to 50 and
        // muted, || would stop after the volume and leave `muted` out of date.
        return client != nullptr && (assignIfChanged(client->volumePercent, volume->percent) |
                                     assignIfChanged(client->muted, volume->muted));
    }
    if (const auto* latency = std::get_if<LatencyChanged>(&notification)) {
        auto* client = status.client(latency->clientID);
        return client != nullptr && assignIfChanged(client->latencyMs, latency->latencyMs);
    }
    if (const auto* name = std::get_if<NameChanged>(&notification)) {
        auto* client = status.client(name->clientID);
        return client != nullptr && assignIfChanged(client->configName, name->name);
    }
    if (const auto* stream = std::get_if<StreamChanged>(&notification)) {
        auto* group = findByID(status.groups, stream->groupID);
        return group != nullptr && assignIfChanged(group->streamID, stream->streamID);
    }
    // The last kind left. A kind added to SnapcastNotification without its own branch above would
    // make this std::get throw.
    const auto& updated = std::get<StreamUpdated>(notification).stream;
    if (auto* stream = findByID(status.streams, updated.id)) {
        return assignIfChanged(*stream, updated);
    }
    status.streams.push_back(updated);
    return true;
}

} // namespace echomesh
