/*
 * Keeps the server's current sinks, sources and card ports, and copies them into snapshots that
 * answer property reads. Updates enter through upsert(), erase() and the setters; snapshot() then
 * joins the devices, the default sink's name and the port offsets into one object. Changes made
 * afterwards do not reach a snapshot already handed out. Object IDs are remembered by direction
 * and name apart from the live devices, which is why they survive erase() and clear().
 */
#include "Services/SoundServerCache.h"

#include <algorithm>
#include <cmath>

namespace echomesh {

// Null for an unknown ID; otherwise a pointer that is valid as long as the snapshot is.
const CachedDevice* SoundServerSnapshot::device(AudioObjectID id) const {
    const auto found = devices.find(id);
    return found == devices.end() ? nullptr : &found->second;
}

const CachedDevice* SoundServerSnapshot::sinkNamed(std::string_view name) const {
    // Goes by the order list, so if two sinks share a name the one with the lower server index is
    // found.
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
    // The port name is looked up within its own card, as two cards may use the same port name.
    const auto port = card->second.find(cached.activePort);
    return port == card->second.end() ? 0 : port->second;
}

namespace {

// For example, 10,000 microseconds at 44,100 Hz are 441 frames. Results that are not above zero,
// NaN included, become 0, and large ones stop at the 32-bit maximum before the cast.
std::uint32_t framesOf(double microseconds, std::uint32_t rate) {
    const double frames = std::round(microseconds * rate / 1e6);
    if (!(frames > 0)) {
        return 0;
    }
    return frames >= 4294967295.0 ? 4294967295U : static_cast<std::uint32_t>(frames);
}

} // namespace

// The connected flag plays no part here; a snapshot taken after clear() simply has no devices to
// list or find.
OSStatus SoundServerSnapshot::read(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                   AudioPropertyValue& outValue) const {
    const bool global = address.mScope == kAudioObjectPropertyScopeGlobal;
    if (object == kAudioObjectSystemObject) {
        if (global && address.mSelector == kAudioHardwarePropertyDevices) {
            outValue = order;
        } else if (global && address.mSelector == kAudioHardwarePropertyDefaultOutputDevice) {
            outValue = std::uint32_t{defaultSink};
        } else {
            return kAudioHardwareUnknownPropertyError;
        }
        return noErr;
    }
    const auto* cached = device(object);
    if (cached == nullptr) {
        return kAudioHardwareBadObjectError;
    }
    const bool output = address.mScope == kAudioObjectPropertyScopeOutput;
    const bool input = address.mScope == kAudioObjectPropertyScopeInput;
    switch (address.mSelector) {
    case kAudioObjectPropertyName:
        // Here and in several cases below the value is written before the scope is judged, so a
        // caller must go by the status and not by whether outValue changed.
        outValue = cached->description;
        return global ? noErr : kAudioHardwareUnknownPropertyError;
    case kAudioDevicePropertyDeviceUID:
        outValue = cached->name;
        return global ? noErr : kAudioHardwareUnknownPropertyError;
    case kAudioDevicePropertyTransportType:
        outValue = std::uint32_t{transportCode(cached->transport)};
        return global ? noErr : kAudioHardwareUnknownPropertyError;
    case kAudioDevicePropertyNominalSampleRate:
        outValue = static_cast<double>(cached->rate);
        return global ? noErr : kAudioHardwareUnknownPropertyError;
    case kAudioDevicePropertyStreams: {
        // One stream a direction; its ID is the device's own, as nothing asks after streams.
        const bool has = global || (output && cached->isSink) || (input && !cached->isSink);
        // The wrong direction yields an empty list and noErr, unlike the volume and latency cases,
        // which refuse it.
        outValue = has ? std::vector<AudioObjectID>{cached->id} : std::vector<AudioObjectID>{};
        return noErr;
    }
    case kAudioDevicePropertyVolumeScalar: {
        const auto& volume = cached->volume;
        // Element 0 is the device as a whole and 1 to size() are its channels, so a stereo sink
        // refuses element 3. An empty list must be refused before max_element is dereferenced.
        if (!output || !cached->isSink || volume.empty() || address.mElement > volume.size()) {
            return kAudioHardwareUnknownPropertyError;
        }
        // With channels 0x8000 and 0x4000, element 0 reads the louder one as 0.5 and element 2
        // reads 0.25.
        const auto level = address.mElement == 0 ? *std::max_element(volume.begin(), volume.end())
                                                 : volume[address.mElement - 1];
        outValue = static_cast<float>(level) / static_cast<float>(soundServerVolumeNorm);
        return noErr;
    }
    case kAudioDevicePropertyLatency:
        outValue = framesOf(static_cast<double>(cached->latencyUsec), cached->rate);
        return output ? noErr : kAudioHardwareUnknownPropertyError;
    case kAudioDevicePropertySafetyOffset:
        // The offset is signed, but the result is not: a negative offset reads as 0 frames.
        outValue = framesOf(static_cast<double>(portLatencyOffsetUsec(*cached)), cached->rate);
        return output ? noErr : kAudioHardwareUnknownPropertyError;
    default:
        // The server has no buffer-frame-size range or settable buffer size for its clients.
        return kAudioHardwareUnknownPropertyError;
    }
}

OSStatus SoundServerSnapshot::settable(AudioObjectID object,
                                       const AudioObjectPropertyAddress& address,
                                       bool& outSettable) const {
    // The value is thrown away; the read serves to reject what does not exist, and in that case
    // outSettable keeps its old value.
    AudioPropertyValue ignored;
    const auto status = read(object, address, ignored);
    if (status == noErr) {
        outSettable = address.mSelector == kAudioHardwarePropertyDefaultOutputDevice ||
                      address.mSelector == kAudioDevicePropertyVolumeScalar;
    }
    return status;
}

// Picks the ID in three steps: the one already at this index under the same name, else the one
// remembered for the name if no other live device holds it, else a fresh one. A sink that leaves
// index 5 and returns at index 9 under its old name thus gets its old ID back.
bool SoundServerCache::upsert(CachedDevice device) {
    const Key key{!device.isSink, device.index};
    const auto existing = live_.find(key);
    // The server may reuse an index for another device, so a different name at a known index
    // counts as new.
    const bool isNew = existing == live_.end() || existing->second.name != device.name;
    if (!isNew) {
        device.id = existing->second.id;
    } else {
        const auto named = idsByName_.find(std::pair{!device.isSink, device.name});
        // Two live devices of one direction can share a name. The second must not take the first
        // one's ID, because snapshots key their devices by ID.
        const bool nameFree = named != idsByName_.end() &&
                              std::none_of(live_.begin(), live_.end(), [&](const auto& entry) {
                                  return entry.first != key && entry.second.id == named->second;
                              });
        if (nameFree) {
            device.id = named->second;
        } else {
            device.id = nextID_++;
            // The first holder of a name keeps the remembered ID; a duplicate's extra ID is not
            // recorded.
            if (named == idsByName_.end()) {
                idsByName_.emplace(std::pair{!device.isSink, device.name}, device.id);
            }
        }
    }
    // Replaces whatever the index held before, while that device's name keeps its remembered ID.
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
    // Stored as a name and matched in snapshot(), so it may arrive before the sink it names.
    defaultSinkName_ = std::move(name);
    return true;
}

void SoundServerCache::setCardPorts(std::uint32_t card,
                                    std::map<std::string, std::int64_t> offsets) {
    // Replaces the card's whole port map, so ports absent from the new one lose their offset.
    cards_.insert_or_assign(card, std::move(offsets));
}

void SoundServerCache::eraseCard(std::uint32_t card) {
    cards_.erase(card);
}

void SoundServerCache::clear() {
    // idsByName_ and nextID_ are left alone on purpose: resetting them could give an old ID to
    // another device.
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
    // The map's key order gives the promised list order: sinks 1 and 7 come before source 0,
    // because false sorts before true.
    for (const auto& [key, device] : live_) {
        snapshot->order.push_back(device.id);
        snapshot->devices.emplace(device.id, device);
        // The first match wins if names repeat. With no match the default stays
        // kAudioObjectUnknown.
        if (device.isSink && device.name == defaultSinkName_ && !snapshot->defaultSink) {
            snapshot->defaultSink = device.id;
        }
    }
    snapshot->portLatencyOffsets = cards_;
    return snapshot;
}

} // namespace echomesh
