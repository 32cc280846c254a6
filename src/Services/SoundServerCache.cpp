#include "Services/SoundServerCache.h"

#include <algorithm>

namespace echomesh {

const CachedDevice* SoundServerSnapshot::device(AudioObjectID id) const {
    const auto found = devices.find(id);
    return found == devices.end() ? nullptr : &found->second;
}

const CachedDevice* SoundServerSnapshot::sinkNamed(std::string_view name) const {
    for (const auto id : order) {
        const auto& candidate = devices.at(id);
        if (candidate.isSink && candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

std::int64_t SoundServerSnapshot::portLatencyOffsetUsec(const CachedDevice& cached) const {
    const auto card = portLatencyOffsets.find(cached.card);
    if (card == portLatencyOffsets.end()) {
        return 0;
    }
    const auto port = card->second.find(cached.activePort);
    return port == card->second.end() ? 0 : port->second;
}

bool SoundServerCache::upsert(CachedDevice device) {
    const Key key{!device.isSink, device.index};
    const auto existing = live_.find(key);
    const bool isNew = existing == live_.end() || existing->second.name != device.name;
    if (!isNew) {
        device.id = existing->second.id;
    } else {
        const auto named = idsByName_.find(std::pair{!device.isSink, device.name});
        const bool nameFree = named != idsByName_.end() &&
                              std::none_of(live_.begin(), live_.end(), [&](const auto& entry) {
                                  return entry.first != key && entry.second.id == named->second;
                              });
        if (nameFree) {
            device.id = named->second;
        } else {
            device.id = nextID_++;
            if (named == idsByName_.end()) {
                idsByName_.emplace(std::pair{!device.isSink, device.name}, device.id);
            }
        }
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
    defaultSinkName_ = std::move(name);
    return true;
}

void SoundServerCache::setCardPorts(std::uint32_t card,
                                    std::map<std::string, std::int64_t> offsets) {
    cards_.insert_or_assign(card, std::move(offsets));
}

void SoundServerCache::eraseCard(std::uint32_t card) {
    cards_.erase(card);
}

void SoundServerCache::clear() {
    live_.clear();
    cards_.clear();
    defaultSinkName_.clear();
}

AudioObjectID SoundServerCache::idOf(bool isSink, std::uint32_t index) const {
    const auto found = live_.find(Key{!isSink, index});
    return found == live_.end() ? kAudioObjectUnknown : found->second.id;
}

std::shared_ptr<const SoundServerSnapshot> SoundServerCache::snapshot(bool connected) const {
    auto snapshot = std::make_shared<SoundServerSnapshot>();
    snapshot->connected = connected;
    snapshot->order.reserve(live_.size());
    snapshot->devices.reserve(live_.size());
    for (const auto& [key, device] : live_) {
        snapshot->order.push_back(device.id);
        snapshot->devices.emplace(device.id, device);
        if (device.isSink && device.name == defaultSinkName_ && !snapshot->defaultSink) {
            snapshot->defaultSink = device.id;
        }
    }
    snapshot->portLatencyOffsets = cards_;
    return snapshot;
}

} // namespace echomesh
