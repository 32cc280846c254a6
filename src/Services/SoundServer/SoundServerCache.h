#pragma once

#include "Services/SoundServer/SoundServerSnapshot.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace echomesh {

// The server's state as the subscription reports it, with the object IDs handed out for it.
// An object keeps its ID across removal and reconnection as long as its name is the same, so
// that an ID never names another device. Not thread-safe: the backend guards it.
class SoundServerCache {
  public:
    // What the subscription reports. Stores the device with its ID filled in; says whether it
    // was not known before.
    bool upsert(CachedDevice device);
    // Says whether the device was known.
    bool erase(bool isSink, std::uint32_t index);
    // Says whether the name changed.
    bool setDefaultSinkName(std::string name);
    void setIdentity(SoundServerIdentity identity) { identity_ = std::move(identity); }
    void setCardPorts(std::uint32_t card, std::map<std::string, std::int64_t> offsets);
    void setCardBattery(std::uint32_t card, std::optional<float> level);
    void eraseCard(std::uint32_t card);
    // The server went away: nothing is known any more, but the names keep their IDs.
    void clear();

    // What the program's own writes learnt, merged into what the subscription knows. Merged on
    // the server's thread in the order the server answered, so a device that the server removed
    // in the meantime stays removed.
    // A sink the program made, as the server described it; gives its ID.
    AudioObjectID mergeCreated(CachedDevice device);
    // The per-channel volume, or the mute, the program is writing to a device that is still
    // there. Until every such write is answered, what the subscription reports for that device
    // keeps these: the server answers in order, so a report before the answer predates the write.
    void mergeVolume(AudioObjectID id, std::vector<std::uint32_t> volume);
    void mergeMute(AudioObjectID id, bool muted);
    void volumeWriteAnswered(AudioObjectID id);
    // A device the program destroyed, if it is still the one under that ID.
    void mergeDestroyed(AudioObjectID id);

    AudioObjectID idOf(bool isSink, std::uint32_t index) const;
    // The modules of delay stages that serve nothing: their member went, or their combined
    // sink did (a run that ended in the middle of making a mix, a mix unloaded by someone
    // else), unless it is one of `beingMade`, whose stages come before it.
    std::vector<std::uint32_t>
    orphanedDelayStageModules(const std::set<std::string, std::less<>>& beingMade) const;
    // The picture for the main thread; `session` is 0 while the server is not connected.
    std::shared_ptr<const SoundServerSnapshot> snapshot(std::uint32_t session) const;

  private:
    using Key = std::pair<bool, std::uint32_t>; // (is a source, index): sinks sort first

    CachedDevice* live(AudioObjectID id);

    struct PendingVolume {
        std::optional<std::vector<std::uint32_t>> levels;
        std::optional<bool> muted;
        int unanswered = 0;
    };

    std::map<Key, CachedDevice> live_;
    std::map<AudioObjectID, PendingVolume> pendingVolumes_;
    std::map<std::pair<bool, std::string>, AudioObjectID, std::less<>> idsByName_;
    std::string defaultSinkName_;
    SoundServerIdentity identity_;
    std::map<std::uint32_t, std::map<std::string, std::int64_t>> cards_;
    std::map<std::uint32_t, float> cardBatteries_;
    AudioObjectID nextID_ = 2; // 0 is no object and 1 the system
};

} // namespace echomesh
