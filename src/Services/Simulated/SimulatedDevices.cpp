/*
 * Keeps the simulated devices and applies the rules for reading, writing, creating and destroying
 * them. entries_ holds the devices by ID and order_ their order of arrival, so both must change
 * together. Property changes go through edit(), which compares the device before and after and
 * notifies the listeners of what differs; changes to the list, the session or the default output
 * are notified on the system object. session_ is zero while the server is unreachable: entry()
 * then hides the devices from hardware calls, though they stay stored.
 */
#include "Services/Simulated/SimulatedDevices.h"

#include "Services/DevicePropertyRules.h"
#include "Services/MultiOutputDescription.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace echomesh {

namespace {

// Derives the stream IDs from the device ID, so they need no storage. Device 101 with count 2 and
// first 1 gives 101001 and 101002. IDs of different devices stay apart as long as a device has
// fewer than 1000 streams.
std::vector<AudioObjectID> streamIDs(AudioObjectID device, std::uint32_t count,
                                     std::uint32_t first) {
    std::vector<AudioObjectID> ids;
    for (std::uint32_t index = 0; index < count; ++index) {
        ids.push_back(device * 1000 + first + index);
    }
    return ids;
}

} // namespace

SimulatedDevice SimulatedDevices::defaultAggregateTemplate() {
    SimulatedDevice device;
    device.transport = kAudioDeviceTransportTypeAggregate;
    // An aggregate has no volume or mute of its own unless the template is given them.
    device.volumes.clear();
    device.muted.reset();
    device.bufferFrameSizeRange = AudioValueRange{14, 4096};
    return device;
}

// The new device goes to the end of the order. It does not become the default output by itself,
// even when there is none.
AudioObjectID SimulatedDevices::add(SimulatedDevice device) {
    const auto id = nextID_++;
    entries_.emplace(id, Entry{std::move(device), {}});
    order_.push_back(id);
    listeners_.notify(kAudioObjectSystemObject, kAudioHardwareDevicesAddress);
    return id;
}

// The function edits the stored device in place, and edit() works out which listeners to notify.
// An unknown ID is ignored.
void SimulatedDevices::change(AudioObjectID id,
                              const std::function<void(SimulatedDevice&)>& apply) {
    edit(id, [&apply](Entry& entry) { apply(entry.device); });
}

void SimulatedDevices::remove(AudioObjectID id) {
    if (entries_.erase(id) == 0) {
        return;
    }
    // This has to come before a new default is chosen, since chooseDefaultOutput() looks up each
    // ID in order_ with at(), which throws for an erased entry.
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    if (session_ == 0) {
        return; // nobody can see it go
    }
    listeners_.notifyRemoved(id);
    listeners_.notify(kAudioObjectSystemObject, kAudioHardwareDevicesAddress);
    if (defaultOutput_ == id) {
        chooseDefaultOutput();
    }
}

// Takes the earliest added device that has an output stream, or kAudioObjectUnknown when there is
// none.
void SimulatedDevices::chooseDefaultOutput() {
    const auto next = std::find_if(order_.begin(), order_.end(), [this](AudioObjectID other) {
        return entries_.at(other).device.outputStreams > 0;
    });
    makeDefaultOutput(next == order_.end() ? kAudioObjectUnknown : *next);
}

void SimulatedDevices::setServerReachable(bool reachable) {
    // Setting the state it already has does nothing, so no session number is used up and no
    // listener is told.
    if (reachable == (session_ != 0)) {
        return;
    }
    if (!reachable) {
        // The IDs are gathered first because remove() changes order_, which would upset a loop
        // running over it.
        std::vector<AudioObjectID> aggregates;
        std::copy_if(order_.begin(), order_.end(), std::back_inserter(aggregates),
                     [this](AudioObjectID id) { return isAggregate(id); });
        // Aggregates do not survive the loss of the server, while other devices stay stored and
        // come back with the same IDs. This must happen before session_ is cleared: without a
        // session isAggregate() answers false and remove() skips its notifications.
        for (const auto id : aggregates) {
            remove(id);
        }
        for (const auto id : order_) {
            listeners_.notifyRemoved(id);
        }
        session_ = 0;
        // Set directly, because makeDefaultOutput() does nothing without a session.
        defaultOutput_ = kAudioObjectUnknown;
    } else {
        // lastSession_ is kept through the loss, so a reconnection gets a new number: after
        // session 1 comes session 2. It must be set before the default is chosen, or the choice
        // would be ignored. The earlier default is not remembered; the first output in the order
        // takes its place.
        session_ = ++lastSession_;
        chooseDefaultOutput();
    }
    listeners_.notify(kAudioObjectSystemObject, kAudioHardwareServerSessionAddress);
    listeners_.notify(kAudioObjectSystemObject, kAudioHardwareDevicesAddress);
    listeners_.notify(kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress);
}

// Takes the ID as given: write() and chooseDefaultOutput() look for an output stream before they
// call it. Naming the current default again notifies nobody.
void SimulatedDevices::makeDefaultOutput(AudioObjectID id) {
    if (defaultOutput_ != id && session_ != 0) {
        defaultOutput_ = id;
        listeners_.notify(kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress);
    }
}

void SimulatedDevices::reportDeviceListChange() {
    listeners_.notify(kAudioObjectSystemObject, kAudioHardwareDevicesAddress);
}

// The value is kept beside the device, not in it, so device() still shows the scripted fields
// while reads answer the override.
void SimulatedDevices::overrideProperty(AudioObjectID id, const AudioObjectPropertyAddress& address,
                                        AudioPropertyValue value) {
    edit(id, [&](Entry& entry) { entry.overrides[address] = std::move(value); });
}

// Looks at the stored devices directly, so it finds a device even while the server is unreachable,
// unlike entry().
const SimulatedDevice* SimulatedDevices::device(AudioObjectID id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : &found->second.device;
}

// Searches in order of arrival, so the earliest device wins if two share a UID.
std::optional<AudioObjectID> SimulatedDevices::deviceWithUID(const std::string& uid) const {
    for (const auto id : order_) {
        if (entries_.at(id).device.uid == uid) {
            return id;
        }
    }
    return std::nullopt;
}

// Goes by the transport code alone. Unknown IDs give false, and so does every ID while the server
// is unreachable.
bool SimulatedDevices::isAggregate(AudioObjectID id) const {
    const auto* found = entry(id);
    return found != nullptr && found->device.transport == kAudioDeviceTransportTypeAggregate;
}

OSStatus SimulatedDevices::read(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                AudioPropertyValue& outValue) const {
    if (object == kAudioObjectSystemObject) {
        // The system object still answers without a server, with an empty list and session 0. A
        // named empty list makes both arms of the choice below lvalues of one type, so choosing
        // copies nothing.
        static const std::vector<AudioObjectID> unreachable;
        return readSystemProperty(
            address, {session_ == 0 ? unreachable : order_, defaultOutput_, session_}, outValue);
    }
    const auto* found = entry(object);
    return found == nullptr ? kAudioHardwareBadObjectError
                            : readEntry(*found, object, address, outValue);
}

OSStatus SimulatedDevices::readEntry(const Entry& entry, AudioObjectID id,
                                     const AudioObjectPropertyAddress& address,
                                     AudioPropertyValue& outValue) {
    // Overrides come before the address rules, so even an address the rules would refuse can be
    // given an answer.
    if (const auto overridden = entry.overrides.find(address);
        overridden != entry.overrides.end()) {
        outValue = overridden->second;
        return noErr;
    }
    if (const auto status = devicePropertyAddressStatus(address); status != noErr) {
        return status;
    }
    const auto& device = entry.device;
    switch (address.mSelector) {
    case kAudioObjectPropertyName:
        outValue = device.name;
        return noErr;
    case kAudioDevicePropertyDeviceUID:
        outValue = device.uid;
        return noErr;
    case kAudioDevicePropertyTransportType:
        outValue = std::uint32_t{device.transport};
        return noErr;
    case kAudioDevicePropertyNominalSampleRate:
        outValue = device.nominalSampleRate;
        return noErr;
    // Outputs are numbered first and inputs after them, so a stream has the same ID in every
    // scope. Device 101 with two outputs and one input answers 101000 and 101001 for the output
    // scope, 101002 for the input scope and all three for any other.
    case kAudioDevicePropertyStreams: {
        const bool output = address.mScope == kAudioObjectPropertyScopeOutput;
        const bool input = address.mScope == kAudioObjectPropertyScopeInput;
        auto ids = streamIDs(id, input ? 0 : device.outputStreams, 0);
        if (!output) {
            const auto inputs = streamIDs(id, device.inputStreams, device.outputStreams);
            ids.insert(ids.end(), inputs.begin(), inputs.end());
        }
        outValue = std::move(ids);
        return noErr;
    }
    case kAudioDevicePropertyBufferFrameSizeRange:
        // An optional field without a value makes the property unknown for this device, as with
        // the Bluetooth address, battery level and mute state below.
        if (!device.bufferFrameSizeRange) {
            return kAudioHardwareUnknownPropertyError;
        }
        outValue = *device.bufferFrameSizeRange;
        return noErr;
    case kAudioDevicePropertyBufferFrameSize:
        outValue = std::uint32_t{device.bufferFrameSize};
        return noErr;
    case kAudioDevicePropertyLatency:
        outValue = std::uint32_t{device.latency};
        return noErr;
    case kAudioDevicePropertySafetyOffset:
        outValue = std::uint32_t{device.safetyOffset};
        return noErr;
    case kAudioDevicePropertyBluetoothAddress:
        if (device.bluetoothAddress.empty()) {
            return kAudioHardwareUnknownPropertyError;
        }
        outValue = device.bluetoothAddress;
        return noErr;
    case kAudioDevicePropertyBatteryLevel:
        if (!device.batteryLevel) {
            return kAudioHardwareUnknownPropertyError;
        }
        outValue = *device.batteryLevel;
        return noErr;
    case kAudioDevicePropertyMute:
        if (!device.muted) {
            return kAudioHardwareUnknownPropertyError;
        }
        outValue = std::uint32_t{*device.muted ? 1U : 0U};
        return noErr;
    default: { // the volume scalar: the address rules let nothing else through
        const auto element = device.volumes.find(address.mElement);
        if (element == device.volumes.end()) {
            return kAudioHardwareUnknownPropertyError;
        }
        outValue = element->second.scalar;
        return noErr;
    }
    }
}

OSStatus SimulatedDevices::settable(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                    bool& outSettable) const {
    AudioPropertyValue ignored;
    // A trial read yields the status for a missing object or property, so nothing is called
    // settable that can't be read.
    if (const auto status = read(object, address, ignored); status != noErr) {
        return status;
    }
    if (address.mSelector == kAudioDevicePropertyVolumeScalar ||
        address.mSelector == kAudioDevicePropertyMute) {
        const auto& volumes = entry(object)->device.volumes;
        // Mute has no settable flag of its own and follows that of volume element 0. A device
        // without that element can show its mute state but not have it written.
        const auto element =
            volumes.find(address.mSelector == kAudioDevicePropertyMute ? 0U : address.mElement);
        outSettable = element != volumes.end() && element->second.settable;
    } else {
        outSettable = address == kAudioHardwareDefaultOutputDeviceAddress ||
                      address.mSelector == kAudioDevicePropertyBufferFrameSize;
    }
    return noErr;
}

// Checks run from the general to the particular: server, object and property, permission, then the
// value. The stored state is touched only after all of them.
OSStatus SimulatedDevices::write(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                 const AudioPropertyValue& value) {
    if (session_ == 0) {
        return kAudioHardwareNotRunningError;
    }
    bool canWrite = false;
    if (const auto status = settable(object, address, canWrite); status != noErr) {
        return status;
    }
    if (!canWrite) {
        return kAudioHardwareIllegalOperationError;
    }
    if (address == kAudioHardwareDefaultOutputDeviceAddress) {
        const auto* id = std::get_if<std::uint32_t>(&value);
        if (id == nullptr) {
            return kAudioHardwareBadPropertySizeError;
        }
        // The default may only move to an existing device with an output stream, so an input-only
        // device is refused.
        const auto* target = entry(*id);
        if (target == nullptr || target->device.outputStreams == 0) {
            return kAudioHardwareBadDeviceError;
        }
        makeDefaultOutput(*id);
        return noErr;
    }
    // edit() returns nothing, so the status comes out through the capture. The lambda has run by
    // the time edit() returns.
    OSStatus status = noErr;
    edit(object, [&](Entry& found) { status = writeDeviceProperty(found.device, address, value); });
    return status;
}

// Expects that settable() has already approved the address, which leaves volume as the last case.
// The device is left unchanged whenever an error is returned.
OSStatus SimulatedDevices::writeDeviceProperty(SimulatedDevice& device,
                                               const AudioObjectPropertyAddress& address,
                                               const AudioPropertyValue& value) {
    if (address.mSelector == kAudioDevicePropertyBufferFrameSize) {
        const auto* frames = std::get_if<std::uint32_t>(&value);
        if (frames == nullptr) {
            return kAudioHardwareBadPropertySizeError;
        }
        // Both ends are allowed: with a range of 256 to 4096, 256 is accepted and 128 refused. A
        // device without a range takes any count.
        if (device.bufferFrameSizeRange && (*frames < device.bufferFrameSizeRange->mMinimum ||
                                            *frames > device.bufferFrameSizeRange->mMaximum)) {
            return kAudioHardwareIllegalOperationError;
        }
        device.bufferFrameSize = *frames;
        return noErr;
    }
    if (address.mSelector == kAudioDevicePropertyMute) {
        const auto* flag = std::get_if<std::uint32_t>(&value);
        if (flag == nullptr) {
            return kAudioHardwareBadPropertySizeError;
        }
        device.muted = *flag != 0;
        return noErr;
    }
    float scalar = 0;
    if (const auto status = volumeScalarFrom(value, scalar); status != noErr) {
        return status;
    }
    if (address.mElement == kAudioObjectPropertyElementMain) {
        // The whole device: every channel that has software volume.
        for (auto& [element, state] : device.volumes) {
            if (state.settable || element == kAudioObjectPropertyElementMain) {
                state.scalar = scalar;
            }
        }
    } else {
        // at() finds the element because settable() has just looked it up.
        device.volumes.at(address.mElement).scalar = scalar;
    }
    return noErr;
}

OSStatus SimulatedDevices::create(const AudioDictionary& description, AudioObjectID& outDeviceID) {
    if (session_ == 0) {
        return kAudioHardwareNotRunningError;
    }
    MultiOutputDescription wanted;
    if (const auto status = readMultiOutputDescription(description, wanted); status != noErr) {
        return status;
    }
    // Each member must exist and have an output stream. Nothing is stored until all checks have
    // passed, so a failed creation leaves no trace.
    for (const auto& memberUID : wanted.memberUIDs) {
        const auto id = deviceWithUID(memberUID);
        if (!id || entries_.at(*id).device.outputStreams == 0) {
            return kAudioHardwareBadDeviceError;
        }
    }
    // Lookups by UID return the first match, so a second device with the same UID could not be
    // found that way.
    if (deviceWithUID(wanted.uid)) {
        return kAudioHardwareIllegalOperationError;
    }
    SimulatedDevice aggregate = aggregateTemplate_;
    aggregate.uid = wanted.uid;
    aggregate.name = wanted.name;
    // Set again whatever the template says, since isAggregate() and so destroy() depend on it. At
    // least one output stream lets the mix become the default output.
    aggregate.transport = kAudioDeviceTransportTypeAggregate;
    aggregate.outputStreams = std::max(aggregate.outputStreams, 1U);
    // The rate must be set before the latency, which uses it to turn milliseconds into frames. An
    // offset of 25 ms at 48000 Hz is 25 * 48000 / 1000 = 1200 frames, so a template latency of 32
    // becomes 1232.
    aggregate.nominalSampleRate =
        entries_.at(*deviceWithUID(wanted.clockUID)).device.nominalSampleRate;
    // The others wait for the latest member, and so does the sound of the whole.
    aggregate.latency += static_cast<std::uint32_t>(
        std::lround(wanted.largestSyncOffsetMs() * aggregate.nominalSampleRate / 1000.0));
    outDeviceID = add(std::move(aggregate));
    return noErr;
}

// An unknown ID is a bad object, while a device that is not an aggregate exists but may not be
// destroyed. While the server is unreachable every ID counts as unknown.
OSStatus SimulatedDevices::destroy(AudioObjectID id) {
    if (entry(id) == nullptr) {
        return kAudioHardwareBadObjectError;
    }
    if (!isAggregate(id)) {
        return kAudioHardwareIllegalOperationError;
    }
    remove(id);
    return noErr;
}

// The gate for hardware calls: it gives null for an unknown ID and for every ID while there is no
// session.
const SimulatedDevices::Entry* SimulatedDevices::entry(AudioObjectID id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() || session_ == 0 ? nullptr : &found->second;
}

void SimulatedDevices::edit(AudioObjectID id, const std::function<void(Entry&)>& apply) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return;
    }
    // A full copy, overrides included, so the old answers can still be read after the change. The
    // function passed in must not remove this device, because its entry is used again afterwards.
    const Entry before = found->second;
    apply(found->second);
    const auto& after = found->second;
    // Both states are read through readEntry(), so they are compared by what a client would read,
    // with overrides and missing properties taken into account.
    const auto changed = changedDeviceProperties(
        [&](const AudioObjectPropertyAddress& address, AudioPropertyValue& value) {
            return readEntry(before, id, address, value);
        },
        [&](const AudioObjectPropertyAddress& address, AudioPropertyValue& value) {
            return readEntry(after, id, address, value);
        });
    for (const auto& address : changed) {
        listeners_.notify(id, address);
    }
}

} // namespace echomesh
