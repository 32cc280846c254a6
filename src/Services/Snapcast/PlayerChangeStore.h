#pragma once

#include "Runtime/RecordFile.h"

#include <map>
#include <optional>
#include <string>

namespace echomesh {

// What mixes with speakers in other rooms changed on a Snapcast server and must be given back:
// kept while such a mix lives, so that a run that ends without giving it back (a crash, a
// kill) gives it back at the next start.
struct PlayerChanges {
    // The server, as "host:port".
    std::string server;
    // Each player's latency before the mix, by client id.
    std::map<std::string, int> latencies;
    // Each group's stream before the mix, by group id.
    std::map<std::string, std::string> streams;

    bool empty() const { return latencies.empty() && streams.empty(); }
    friend bool operator==(const PlayerChanges&, const PlayerChanges&) = default;
};

class PlayerChangeStore {
  public:
    PlayerChangeStore() = default;
    PlayerChangeStore(const PlayerChangeStore&) = delete;
    PlayerChangeStore& operator=(const PlayerChangeStore&) = delete;
    virtual ~PlayerChangeStore() = default;

    virtual std::optional<PlayerChanges> load() const = 0;
    // Whole or not at all, also when the process dies in the middle.
    virtual void save(const PlayerChanges& changes) = 0;
    virtual void clear() = 0;
};

// In memory, for the tests.
class MemoryPlayerChangeStore final : public PlayerChangeStore {
  public:
    std::optional<PlayerChanges> load() const override { return changes_; }
    void save(const PlayerChanges& changes) override { changes_ = changes; }
    void clear() override { changes_.reset(); }

  private:
    std::optional<PlayerChanges> changes_;
};

// $XDG_STATE_HOME/echomesh/other-rooms-record, read as every record file is.
class FilePlayerChangeStore final : public PlayerChangeStore {
  public:
    FilePlayerChangeStore()
        : file_(RecordFile::statePath("other-rooms-record"), "the other rooms' record") {}
    explicit FilePlayerChangeStore(std::filesystem::path path)
        : file_(std::move(path), "the other rooms' record") {}

    std::optional<PlayerChanges> load() const override;
    void save(const PlayerChanges& changes) override;
    void clear() override { file_.clear(); }

  private:
    RecordFile file_;
};

} // namespace echomesh
