/*
 * Keeps three sets of volumes in step: what was asked for (deviceVolumes_ and storedMixVolume_,
 * also kept in the defaults), what the server reports (liveVolumes_ and mixVolume_) and what was
 * last written to it (writtenVolumes_). The setters store first and then write to the server, and
 * the device listeners bring later changes back through volumeChanged. A report that matches the
 * last write is an echo of it; one that matches neither that nor the stored value was made
 * elsewhere and may become the stored one. Listeners cover the devices and mix known when
 * followVolumes last ran.
 */
#include "State/AppState.h"
#include "State/DeviceLookup.h"

#include <algorithm>
#include <cmath>

namespace echomesh {

namespace {

// The server keeps a volume in steps of 1/65536: a read differs from the written float by less.
bool sameVolume(float lhs, float rhs) {
    // Clamping both sides first makes a stored 1.2 equal to a reported 1.0. One server step is
    // about 0.000015, so the tolerance covers a few steps of rounding, while 0.50 and 0.51 still
    // count as different.
    return std::fabs(std::clamp(lhs, 0.0F, 1.0F) - std::clamp(rhs, 0.0F, 1.0F)) < 1e-4F;
}

} // namespace

// A volume for a device that is not listed is stored all the same, and loadVolumesIntoDevices can
// write it once the device is there.
void AppState::setVolume(const std::string& uid, float volume) {
    storeVolume(uid, volume);
    playVolume(uid, volume);
}

void AppState::playVolume(const std::string& uid, float volume) {
    if (const auto* device = firstWithUID(devices_, uid)) {
        writeVolume(device->id, volume, true);
    }
}

void AppState::setMute(const std::string& uid, bool muted) {
    if (const auto* device = firstWithUID(devices_, uid)) {
        mgr().setDeviceMute(device->id, muted);
    }
}

void AppState::writeVolume(AudioObjectID device, float volume, bool unmute) {
    // Noted before the server is called, so that a notification caused by this write already finds
    // its value here and is not taken for a change made elsewhere.
    writtenVolumes_.insert_or_assign(device, std::clamp(volume, 0.0F, 1.0F));
    mgr().setDeviceVolume(device, volume);
    // The mute is lifted only when the caller asks for it and the server reports one. Restoring a
    // stored volume passes false, so a muted device stays muted.
    if (const auto now = mgr().deviceVolume(device); unmute && now && now->muted) {
        mgr().setDeviceMute(device, false);
    }
}

// With 0.5 both stored and written, a report of 0.50001 is an echo and one of 0.7 is a change. A
// device with neither value counts as changed.
bool AppState::changedElsewhere(AudioObjectID device, float volume,
                                std::optional<float> stored) const {
    const auto written = writtenVolumes_.find(device);
    return (!stored || !sameVolume(volume, *stored)) &&
           (written == writtenVolumes_.end() || !sameVolume(volume, written->second));
}

void AppState::storeVolume(const std::string& uid, float volume) {
    auto volumes = deviceVolumes_;
    volumes[uid] = volume;
    assign(deviceVolumes_, std::move(volumes), Field::deviceVolumes);
    services_.defaults.setFloatDictionary(DefaultsKeys::deviceVolumes, deviceVolumes_);
}

void AppState::loadVolumesIntoDevices() {
    for (const auto& [uid, volume] : deviceVolumes_) {
        if (const auto* device = firstWithUID(devices_, uid)) {
            writeVolume(device->id, volume, false);
        }
    }
}

// Without a mix the value is only stored, and applyMixVolume can bring it to a mix made later.
void AppState::setMixVolume(float volume) {
    storeMixVolume(std::clamp(volume, 0.0F, 1.0F));
    playMixVolume(volume);
}

void AppState::playMixVolume(float volume) {
    if (aggregate_) {
        writeVolume(aggregate_->multiOutputDeviceID, volume, true);
    }
}

void AppState::setMixMute(bool muted) {
    if (aggregate_) {
        mgr().setDeviceMute(aggregate_->multiOutputDeviceID, muted);
    }
}

void AppState::storeMixVolume(float volume) {
    storedMixVolume_ = volume;
    services_.defaults.setFloat(DefaultsKeys::mixVolume, volume);
}

// Writes nothing where the mix already plays at the stored volume or its volume cannot be read.
void AppState::applyMixVolume(AudioObjectID mix) {
    const auto now = mgr().deviceVolume(mix);
    if (now && !sameVolume(now->volume, storedMixVolume_)) {
        writeVolume(mix, storedMixVolume_, false);
    }
}

// Can be called again at will: a device still followed keeps its listener, one that is gone loses
// it, and a new one gains one.
void AppState::followVolumes() {
    std::set<AudioObjectID> followed;
    for (const auto& device : devices_) {
        followed.insert(device.id);
    }
    if (aggregate_) {
        followed.insert(aggregate_->multiOutputDeviceID);
    }
    for (auto listener = volumeListeners_.begin(); listener != volumeListeners_.end();) {
        if (followed.contains(listener->first)) {
            ++listener;
            continue;
        }
        mgr().removeDevicePropertyListener(listener->first, listener->second);
        // Kept, an old write would pass for an echo if the same ID came back for another device.
        writtenVolumes_.erase(listener->first);
        listener = volumeListeners_.erase(listener);
    }
    for (const auto device : followed) {
        if (!volumeListeners_.contains(device)) {
            // The callback holds lifetime_ only weakly, so one that fires after the state is gone
            // does nothing.
            volumeListeners_.emplace(device, mgr().addDevicePropertyListener(
                                                 device, [weak = std::weak_ptr(lifetime_), device] {
                                                     if (const auto self = weak.lock()) {
                                                         (*self)->volumeChanged(device);
                                                         (*self)->updateBatteries();
                                                     }
                                                 }));
        }
    }
    // Listeners report only what happens from now on, so the present volumes are read once here.
    readVolumes();
}

// Updates only the live values, never the stored ones. A device whose volume cannot be read gets
// no entry, and of two with the same UID the first counts, as in firstWithUID.
void AppState::readVolumes() {
    std::map<std::string, DeviceVolume> volumes;
    for (const auto& device : devices_) {
        if (const auto volume = mgr().deviceVolume(device.id)) {
            volumes.emplace(device.uid, *volume);
        }
    }
    if (volumes != liveVolumes_) {
        assign(liveVolumes_, std::move(volumes), Field::liveVolumes);
    }
    auto mix = aggregate_ ? mgr().deviceVolume(aggregate_->multiOutputDeviceID) : std::nullopt;
    if (mix != mixVolume_) {
        assign(mixVolume_, mix, Field::mixVolume);
    }
}

void AppState::volumeChanged(AudioObjectID device) {
    if (aggregate_ && device == aggregate_->multiOutputDeviceID) {
        const auto volume = mgr().deviceVolume(device);
        if (volume == mixVolume_) {
            return;
        }
        // The live value follows even while busy_ is set, but is not stored then, so levels that
        // move while a mix is being changed do not replace the chosen one.
        assign(mixVolume_, volume, Field::mixVolume);
        // Set elsewhere (the desktop's volume keys): the next mix starts there too.
        if (volume && !busy_ && changedElsewhere(device, volume->volume, storedMixVolume_)) {
            storeMixVolume(volume->volume);
        }
        return;
    }
    const auto listed =
        std::find_if(devices_.begin(), devices_.end(),
                     [device](const AudioDevice& each) { return each.id == device; });
    if (listed == devices_.end()) {
        return;
    }
    const auto volume = mgr().deviceVolume(device);
    const auto known = liveVolumes_.find(listed->uid);
    // No entry and no reading count as equal. A known 0.4 with no reading now is a change, and its
    // entry is erased below.
    if (known == liveVolumes_.end() ? !volume : volume == known->second) {
        return;
    }
    auto volumes = liveVolumes_;
    if (volume) {
        volumes.insert_or_assign(listed->uid, *volume);
    } else {
        volumes.erase(listed->uid);
    }
    // Copied before the assignment, in case what that sets off changes devices_ and leaves the
    // iterator dangling.
    const auto uid = listed->uid;
    assign(liveVolumes_, std::move(volumes), Field::liveVolumes);
    // A member's volume changed elsewhere while it plays in the mix: the user's new choice.
    if (!volume || !aggregate_ || busy_) {
        return;
    }
    const auto& members = aggregate_->deviceUIDs;
    const auto stored = deviceVolumes_.find(uid);
    // A member stored and written at 0.4 and turned to 0.6 elsewhere gets 0.6 stored. A device
    // outside the mix keeps its stored volume.
    if (std::find(members.begin(), members.end(), uid) != members.end() &&
        changedElsewhere(device, volume->volume,
                         stored == deviceVolumes_.end() ? std::nullopt
                                                        : std::optional(stored->second))) {
        storeVolume(uid, volume->volume);
    }
}

} // namespace echomesh
