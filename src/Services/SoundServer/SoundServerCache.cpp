/*
 * Folds the sound server's reports and the program's own writes into one map of devices, keyed by
 * direction and server index, and gives them object IDs that outlast those indexes. A report goes
 * through upsert, which settles the ID first and then lays unanswered volume or mute writes over
 * the reported values. Names stay filed with their IDs after a removal, which is how a returning
 * device gets its old ID back. snapshot turns the whole state into the picture that readers get.
 */
#include "Services/SoundServer/SoundServerCache.h"

#include <algorithm>

namespace echomesh {

bool SoundServerCache::upsert(CachedDevice device) {
    const Key key{!device.isSink, device.index};
    const auto existing = live_.find(key);
    // An index alone does not identify a device: if the name under it differs, this is another
    // device and the old entry is replaced.
    const bool isNew = existing == live_.end() || existing->second.name != device.name;
    if (!isNew) {
        device.id = existing->second.id;
    } else {
        const auto named = idsByName_.find(std::pair{!device.isSink, device.name});
        // Two live devices can share a name, but the ID filed under it may name just one. With "a"
        // live at index 3 as ID 2, another "a" at index 9 gets a fresh ID; had index 3 been erased
        // first, index 9 would get 2. The entry under this key does not count, as it is about to
        // be replaced.
        const bool nameFree = named != idsByName_.end() &&
                              std::none_of(live_.begin(), live_.end(), [&](const auto& entry) {
                                  return entry.first != key && entry.second.id == named->second;
                              });
        if (nameFree) {
            device.id = named->second;
        } else {
            device.id = nextID_++;
            // The first ID filed for a name stays. A duplicate's extra ID is not filed.
            if (named == idsByName_.end()) {
                idsByName_.emplace(std::pair{!device.isSink, device.name}, device.id);
            }
        }
    }
    // Must follow the choice of ID, because pending writes are filed by ID. Whichever of levels
    // and mute was not written keeps its reported value.
    if (const auto pending = pendingVolumes_.find(device.id); pending != pendingVolumes_.end()) {
        device.volume = pending->second.levels.value_or(device.volume);
        device.muted = pending->second.muted.value_or(device.muted);
    }
    live_.insert_or_assign(key, std::move(device));
    return isNew;
}

bool SoundServerCache::erase(bool isSink, std::uint32_t index) {
    return live_.erase(Key{!isSink, index}) > 0;
}

bool SoundServerCache::setDefaultSinkName(std::string name) {
    if (name == defaultSinkName_) {
        return false;
    }
    // The sink need not be known yet, since snapshot matches the name against the devices later.
    defaultSinkName_ = std::move(name);
    return true;
}

void SoundServerCache::setCardPorts(std::uint32_t card,
                                    std::map<std::string, std::int64_t> offsets) {
    cards_.insert_or_assign(card, std::move(offsets));
}

void SoundServerCache::setCardBattery(std::uint32_t card, std::optional<float> level) {
    if (level) {
        cardBatteries_.insert_or_assign(card, *level);
    } else {
        cardBatteries_.erase(card);
    }
}

void SoundServerCache::eraseCard(std::uint32_t card) {
    cards_.erase(card);
    cardBatteries_.erase(card);
}

void SoundServerCache::clear() {
    // idsByName_ and nextID_ stay. Restarting the counter while the names are kept would give one
    // ID to two names.
    live_.clear();
    pendingVolumes_.clear();
    cards_.clear();
    cardBatteries_.clear();
    defaultSinkName_.clear();
    identity_ = {};
}

AudioObjectID SoundServerCache::mergeCreated(CachedDevice device) {
    const Key key{!device.isSink, device.index};
    const auto existing = live_.find(key);
    if (existing == live_.end() || existing->second.name != device.name) {
        upsert(std::move(device));
    } // otherwise the subscription was first and knows the device better
    // The key was either found above or has just been stored by upsert, so at() finds it.
    return live_.at(key).id;
}

void SoundServerCache::mergeVolume(AudioObjectID id, std::vector<std::uint32_t> volume) {
    if (auto* device = live(id)) {
        device->volume = volume;
        auto& pending = pendingVolumes_[id];
        pending.levels = std::move(volume);
        // Volume and mute writes share this count. After one of each it is 2: the first answer
        // leaves both values held, the second drops both.
        ++pending.unanswered;
    }
}

void SoundServerCache::mergeMute(AudioObjectID id, bool muted) {
    if (auto* device = live(id)) {
        device->muted = muted;
        auto& pending = pendingVolumes_[id];
        pending.muted = muted;
        ++pending.unanswered;
    }
}

void SoundServerCache::volumeWriteAnswered(AudioObjectID id) {
    const auto pending = pendingVolumes_.find(id);
    if (pending != pendingVolumes_.end() && --pending->second.unanswered <= 0) {
        pendingVolumes_.erase(pending);
    }
}

void SoundServerCache::mergeDestroyed(AudioObjectID id) {
    if (const auto* device = live(id)) {
        // Both arguments are passed by value, so the entry that device points into can go during
        // the call.
        erase(device->isSink, device->index);
    }
}

CachedDevice* SoundServerCache::live(AudioObjectID id) {
    // The map is keyed by server index, so finding an ID takes a walk. The pointer holds until
    // that entry is erased.
    for (auto& [key, device] : live_) {
        if (device.id == id) {
            return &device;
        }
    }
    return nullptr;
}

AudioObjectID SoundServerCache::idOf(bool isSink, std::uint32_t index) const {
    const auto found = live_.find(Key{!isSink, index});
    return found == live_.end() ? kAudioObjectUnknown : found->second.id;
}

std::vector<std::uint32_t> SoundServerCache::orphanedDelayStageModules(
    const std::set<std::string, std::less<>>& beingMade) const {
    const auto listed = [this](const std::string& name) {
        return std::any_of(live_.begin(), live_.end(), [&](const auto& entry) {
            return entry.second.isSink && entry.second.name == name;
        });
    };
    std::vector<std::uint32_t> modules;
    for (const auto& [key, stage] : live_) {
        if (stage.stageOf.empty()) {
            continue;
        }
        // beingMade excuses a combined sink that is not listed yet, but not a missing member.
        const bool served = beingMade.contains(stage.stageOf) || listed(stage.stageOf);
        if (!served || !listed(stage.stageMember)) {
            modules.push_back(stage.ownerModule);
        }
    }
    return modules;
}

std::shared_ptr<const SoundServerSnapshot> SoundServerCache::snapshot(std::uint32_t session) const {
    auto snapshot = std::make_shared<SoundServerSnapshot>();
    snapshot->connected = session != 0;
    snapshot->session = session;
    snapshot->order.reserve(live_.size());
    snapshot->devices.reserve(live_.size());
    for (const auto& [key, device] : live_) {
        // Stages are kept apart from the ordinary devices, so a stage is not chosen as the default
        // sink either.
        if (!device.stageOf.empty()) {
            snapshot->delayStages.push_back(device);
            continue;
        }
        snapshot->order.push_back(device.id);
        snapshot->devices.emplace(device.id, device);
        if (device.isSink && device.name == defaultSinkName_ && !snapshot->defaultSink) {
            snapshot->defaultSink = device.id;
        }
    }
    snapshot->portLatencyOffsets = cards_;
    snapshot->cardBatteries = cardBatteries_;
    snapshot->identity = identity_;
    return snapshot;
}

} // namespace echomesh
