/*
 * Answers property reads of the hardware layer from a stored picture of the sound server, and
 * works out what changed between two such pictures. read() sends system questions to
 * readSystemProperty and device questions through an address check into one switch, with the
 * lookup helpers supplying values kept outside the device record. settable() and changesBetween()
 * both build on read(), so a property added there reaches them too. The methods are const and ask
 * the server nothing, so an answer is as fresh as the snapshot it comes from.
 */
#include "Services/SoundServer/SoundServerSnapshot.h"

#include "Services/DevicePropertyRules.h"

#include <algorithm>
#include <cmath>

namespace echomesh {

namespace {

// Rounds to whole frames: 20,000 microseconds at 48,000 Hz give 960. The negated comparison also
// catches NaN, so NaN, zero and negative times end as 0.
std::uint32_t framesOf(double microseconds, std::uint32_t rate) {
    const double frames = std::round(microseconds * rate / 1e6);
    if (!(frames > 0)) {
        return 0;
    }
    // The cap comes before the cast because converting a double outside the target's range is
    // undefined.
    return frames >= 4294967295.0 ? 4294967295U : static_cast<std::uint32_t>(frames);
}

} // namespace

// The pointer leads into this snapshot's map, so it must not be used after the snapshot is gone.
const CachedDevice* SoundServerSnapshot::device(AudioObjectID id) const {
    const auto found = devices.find(id);
    return found == devices.end() ? nullptr : &found->second;
}

const CachedDevice* SoundServerSnapshot::sinkNamed(std::string_view name) const {
    for (const auto id : order) {
        // Each ID in the order must have an entry in the map, since at() throws on a missing one.
        const auto& candidate = devices.at(id);
        if (candidate.isSink && candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

std::int64_t SoundServerSnapshot::portLatencyOffsetUsec(const CachedDevice& cached) const {
    // Two lookups, card then port; a miss at either level counts as no offset.
    const auto card = portLatencyOffsets.find(cached.card);
    if (card == portLatencyOffsets.end()) {
        return 0;
    }
    const auto port = card->second.find(cached.activePort);
    return port == card->second.end() ? 0 : port->second;
}

std::optional<float> SoundServerSnapshot::cardBattery(const CachedDevice& cached) const {
    const auto card = cardBatteries.find(cached.card);
    return card == cardBatteries.end() ? std::nullopt : std::optional<float>(card->second);
}

OSStatus SoundServerSnapshot::read(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                   AudioPropertyValue& outValue) const {
    // Until a connection's first lists are complete, what is known is no list at all.
    if (object == kAudioObjectSystemObject) {
        static const std::vector<AudioObjectID> unknown;
        return readSystemProperty(
            address, {connected ? order : unknown, connected ? defaultSink : 0, session}, outValue);
    }
    // While disconnected, device reads fail as a bad object, even if the map still holds entries.
    const auto* cached = connected ? device(object) : nullptr;
    if (cached == nullptr) {
        return kAudioHardwareBadObjectError;
    }
    // Checked once ahead of the switch, so the cases below need not repeat it for their own
    // selector.
    if (const auto status = devicePropertyAddressStatus(address); status != noErr) {
        return status;
    }
    switch (address.mSelector) {
    case kAudioObjectPropertyName:
        outValue = cached->description;
        return noErr;
    case kAudioDevicePropertyDeviceUID:
        outValue = cached->name;
        return noErr;
    case kAudioDevicePropertyTransportType:
        outValue = std::uint32_t{transportCode(cached->transport)};
        return noErr;
    case kAudioDevicePropertyNominalSampleRate:
        outValue = static_cast<double>(cached->rate);
        return noErr;
    case kAudioDevicePropertyBluetoothAddress:
        // An empty address makes the property absent instead of returning an empty string.
        if (cached->bluetoothAddress.empty()) {
            return kAudioHardwareUnknownPropertyError;
        }
        outValue = cached->bluetoothAddress;
        return noErr;
    case kAudioDevicePropertyBatteryLevel: {
        // Sources get no battery level, even when their card reports one.
        const auto level = cached->isSink ? cardBattery(*cached) : std::nullopt;
        if (!level) {
            return kAudioHardwareUnknownPropertyError;
        }
        outValue = *level;
        return noErr;
    }
    case kAudioDevicePropertyStreams: {
        // One stream a direction; its ID is the device's own, as nothing asks after streams.
        const bool has = address.mScope == kAudioObjectPropertyScopeGlobal ||
                         (address.mScope == kAudioObjectPropertyScopeOutput) == cached->isSink;
        // A device asked for the opposite direction succeeds with an empty list; it is not an
        // error.
        outValue = has ? std::vector<AudioObjectID>{cached->id} : std::vector<AudioObjectID>{};
        return noErr;
    }
    case kAudioDevicePropertyVolumeScalar: {
        const auto& volume = cached->volume;
        // Element 0 stands for the whole device and channels count from 1, so two channels accept
        // elements 0 to 2. The empty test also protects the dereference of max_element below.
        if (!cached->isSink || volume.empty() || address.mElement > volume.size()) {
            return kAudioHardwareUnknownPropertyError;
        }
        // With channels 32768 and 65536, element 0 takes the louder and gives 1.0, while element 1
        // gives 0.5. Levels above the norm come out above 1.
        const auto level = address.mElement == 0 ? *std::max_element(volume.begin(), volume.end())
                                                 : volume[address.mElement - 1];
        outValue = static_cast<float>(level) / static_cast<float>(soundServerVolumeNorm);
        return noErr;
    }
    case kAudioDevicePropertyMute:
        if (!cached->isSink) {
            return kAudioHardwareUnknownPropertyError;
        }
        outValue = std::uint32_t{cached->muted ? 1U : 0U};
        return noErr;
    case kAudioDevicePropertyLatency:
        // The delay is in milliseconds and is scaled to microseconds before the sum: 20,000 plus
        // 30 ms is 50,000, or 2,400 frames at 48,000 Hz.
        outValue = framesOf(static_cast<double>(cached->latencyUsec) + cached->syncDelayMs * 1e3,
                            cached->rate);
        return noErr;
    case kAudioDevicePropertySafetyOffset:
        // A port offset may be negative; framesOf turns that into 0 frames.
        outValue = framesOf(static_cast<double>(portLatencyOffsetUsec(*cached)), cached->rate);
        return noErr;
    default:
        // The server has no buffer-frame-size range or settable buffer size for its clients.
        return kAudioHardwareUnknownPropertyError;
    }
}

OSStatus SoundServerSnapshot::settable(AudioObjectID object,
                                       const AudioObjectPropertyAddress& address,
                                       bool& outSettable) const {
    // A full read decides whether the property exists, so both methods agree on the status. On
    // failure outSettable is left untouched.
    AudioPropertyValue ignored;
    const auto status = read(object, address, ignored);
    if (status == noErr) {
        outSettable = address.mSelector == kAudioHardwarePropertyDefaultOutputDevice ||
                      address.mSelector == kAudioDevicePropertyVolumeScalar ||
                      address.mSelector == kAudioDevicePropertyMute;
    }
    return status;
}

SoundServerChanges changesBetween(const SoundServerSnapshot& before,
                                  const SoundServerSnapshot& after) {
    SoundServerChanges changes;
    // A new session marks the list and the default output as changed too, even if their values are
    // equal.
    changes.session = before.session != after.session;
    changes.deviceList = changes.session || before.order != after.order;
    changes.defaultOutput = changes.session || before.defaultSink != after.defaultSink;
    if (!before.connected) {
        return changes; // nothing was known that could have changed
    }
    // Walks the old list, so a newly added device shows up in deviceList alone.
    for (const auto id : before.order) {
        const auto& old = before.devices.at(id);
        // If the connection was lost, each device known before is reported as removed.
        const auto* now = after.connected ? after.device(id) : nullptr;
        if (now == nullptr) {
            changes.removed.push_back(id);
            continue;
        }
        // Port offsets and batteries lie outside CachedDevice, so its equality cannot see them and
        // they are compared separately.
        if (old == *now && before.portLatencyOffsetUsec(old) == after.portLatencyOffsetUsec(*now) &&
            before.cardBattery(old) == after.cardBattery(*now)) {
            continue;
        }
        // Builds a reader bound to one snapshot and this device. It holds the snapshot by
        // reference, so it must not outlive this call.
        const auto readerOf = [id](const SoundServerSnapshot& snapshot) {
            return [&snapshot, id](const AudioObjectPropertyAddress& address,
                                   AudioPropertyValue& value) {
                return snapshot.read(id, address, value);
            };
        };
        for (const auto& address : changedDeviceProperties(readerOf(before), readerOf(after))) {
            changes.properties.emplace_back(id, address);
        }
    }
    return changes;
}

} // namespace echomesh
