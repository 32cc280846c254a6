/*
 * Keeps the changes as lines whose first field names their kind: one for the server, then one for
 * each player's latency and each group's stream. load() skips a line of unknown kind or length, so
 * the rest of the record still counts.
 */
#include "Services/Snapcast/PlayerChangeStore.h"

#include <charconv>

namespace echomesh {

namespace {

std::optional<int> number(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<PlayerChanges> FilePlayerChangeStore::load() const {
    const auto lines = file_.load();
    if (!lines) {
        // No record gives none, while a record without a usable line gives empty changes.
        return std::nullopt;
    }
    PlayerChanges changes;
    for (const auto& line : *lines) {
        if (line.size() == 2 && line[0] == "server") {
            changes.server = line[1];
        } else if (line.size() == 3 && line[0] == "latency") {
            // Text such as "12x", or a number too large for an int, drops this player's entry
            // alone.
            if (const auto latency = number(line[2])) {
                changes.latencies[line[1]] = *latency;
            }
        } else if (line.size() == 3 && line[0] == "stream") {
            changes.streams[line[1]] = line[2];
        }
    }
    return changes;
}

void FilePlayerChangeStore::save(const PlayerChanges& changes) {
    std::vector<RecordFile::Line> lines{{"server", changes.server}};
    for (const auto& [clientID, latency] : changes.latencies) {
        lines.push_back({"latency", clientID, std::to_string(latency)});
    }
    for (const auto& [groupID, stream] : changes.streams) {
        lines.push_back({"stream", groupID, stream});
    }
    file_.save(lines);
}

} // namespace echomesh
