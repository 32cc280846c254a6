/*
 * Answers Core Audio style property, listener and aggregate-device calls from a table of scripted
 * devices. Each public call builds a Call record, lets an injected failure stand in for the real
 * answer, otherwise reads or changes the table, and ends in log, which keeps the record and
 * returns its status. Reads, settable queries and writes are layered: write asks settable, which
 * asks lookup, so the three agree on what exists. entries_ holds the devices and order_ their ids
 * in order of arrival; the two must change together. Listeners are told through their own queues,
 * after the change is made.
 */
#include "Services/SimulatedAudioHardware.h"

#include <algorithm>
#include <utility>

namespace echomesh {

namespace {

// These words begin each line of Call::text, so a test that compares logged text depends on them.
const char* functionName(SimulatedAudioHardware::Function function) {
    using Function = SimulatedAudioHardware::Function;
    switch (function) {
    case Function::getPropertyDataSize:
        return "size";
    case Function::getPropertyData:
        return "get";
    case Function::setPropertyData:
        return "set";
    case Function::isPropertySettable:
        return "settable";
    case Function::addPropertyListenerBlock:
        return "listen";
    case Function::removePropertyListenerBlock:
        return "unlisten";
    case Function::createAggregateDevice:
        return "create";
    case Function::destroyAggregateDevice:
        return "destroy";
    }
    return "?";
}

// Stream ids are derived from the device's id, so they need no table: device 100 with a count of 2
// and a first of 0 has 100000 and 100001. They have no entry of their own.
std::vector<AudioObjectID> streamIDs(AudioObjectID device, std::uint32_t count,
                                     std::uint32_t first) {
    std::vector<AudioObjectID> ids;
    for (std::uint32_t index = 0; index < count; ++index) {
        ids.push_back(device * 1000 + first + index);
    }
    return ids;
}

} // namespace

// Gives the function's word, the object, then the address where the call has one, and the status.
// Only a write shows its value; what a read returned stays in the record's value field. A
// successful create shows the new device's id, because createAggregateDevice puts it into the
// record.
std::string SimulatedAudioHardware::Call::text() const {
    std::string text = std::string(functionName(function)) + " " + std::to_string(object);
    switch (function) {
    case Function::createAggregateDevice:
    case Function::destroyAggregateDevice:
        break;
    case Function::setPropertyData:
        text += " " + addressText(address) + " = " + propertyValueText(value);
        break;
    default:
        text += " " + addressText(address);
        break;
    }
    return text + " -> " + std::to_string(status);
}

// Sets only these four fields; streams, volumes, latency and buffer sizes keep the defaults of
// Device.
SimulatedAudioHardware::Device SimulatedAudioHardware::outputDevice(std::string uid,
                                                                    std::string name,
                                                                    TransportType transport,
                                                                    double nominalSampleRate) {
    Device device;
    device.uid = std::move(uid);
    device.name = std::move(name);
    device.transport = transportCode(transport);
    device.nominalSampleRate = nominalSampleRate;
    return device;
}

SimulatedAudioHardware::Device SimulatedAudioHardware::inputOnlyDevice(std::string uid,
                                                                       std::string name,
                                                                       TransportType transport) {
    Device device = outputDevice(std::move(uid), std::move(name), transport);
    device.outputStreams = 0;
    device.inputStreams = 1;
    // Without volume elements, every volume read on the device answers with an unknown property,
    // unless an override supplies one.
    device.volumes.clear();
    return device;
}

// The starting point for each aggregate that createFrom builds. The UID, name, transport and
// sample rate are replaced there, so only the streams, volumes, latency, safety offset and buffer
// sizes set here carry through.
SimulatedAudioHardware::Device SimulatedAudioHardware::defaultAggregateTemplate() {
    Device device;
    device.transport = kAudioDeviceTransportTypeAggregate;
    device.volumes.clear();
    device.latency = 0;
    device.safetyOffset = 0;
    device.bufferFrameSize = 512;
    device.bufferFrameSizeRange = AudioValueRange{14, 4096};
    return device;
}

// Ids come from a counter that only goes up, so the id of a removed device is not handed out
// again. The default output stays as it was, even when this is the first device; a script chooses
// it with makeDefaultOutput.
AudioObjectID SimulatedAudioHardware::addDevice(Device device) {
    const auto id = nextID_++;
    entries_.emplace(id, Entry{std::move(device), std::nullopt, {}});
    order_.push_back(id);
    notify(kAudioObjectSystemObject, kAudioHardwareDevicesAddress);
    return id;
}

// Edits the device in place and tells no listener. An unknown id is ignored, and the change
// function is then not called.
void SimulatedAudioHardware::changeDevice(AudioObjectID id,
                                          const std::function<void(Device&)>& change) {
    if (auto* found = entry(id)) {
        change(found->device);
    }
}

void SimulatedAudioHardware::removeDevice(AudioObjectID id) {
    if (entry(id) != nullptr) {
        erase(id);
    }
}

// Takes the id as given: write checks its target before coming here, while erase passes
// kAudioObjectUnknown when no output is left. Listeners are told even if the default stays the
// same.
void SimulatedAudioHardware::makeDefaultOutput(AudioObjectID id) {
    defaultOutput_ = id;
    notify(kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress);
}

void SimulatedAudioHardware::reportDeviceListChange() {
    notify(kAudioObjectSystemObject, kAudioHardwareDevicesAddress);
}

// Holds for every later call of the function until clearFailures; a second status for the same
// function replaces the first.
void SimulatedAudioHardware::failFunction(Function function, OSStatus status) {
    functionFailures_[function] = status;
}

// Without an object the failure applies to the address on every object. Entries are searched in
// the order they were added, so an earlier match wins over a later one for the same address.
void SimulatedAudioHardware::failAddress(const AudioObjectPropertyAddress& address, OSStatus status,
                                         std::optional<AudioObjectID> object) {
    addressFailures_.push_back({object, address, status});
}

void SimulatedAudioHardware::clearFailures() {
    functionFailures_.clear();
    addressFailures_.clear();
}

// The value is returned by lookup in place of the device's own field, and also for properties the
// device would otherwise not have. A later write changes the field but not the override, so reads
// keep giving the value set here.
void SimulatedAudioHardware::overrideProperty(AudioObjectID id,
                                              const AudioObjectPropertyAddress& address,
                                              AudioPropertyValue value) {
    if (auto* found = entry(id)) {
        found->overrides[address] = std::move(value);
    }
}

const SimulatedAudioHardware::Device* SimulatedAudioHardware::device(AudioObjectID id) const {
    const auto* found = entry(id);
    return found == nullptr ? nullptr : &found->device;
}

// Searches in order of arrival, so of two devices scripted with the same UID the one added first
// is found.
std::optional<AudioObjectID> SimulatedAudioHardware::deviceWithUID(const std::string& uid) const {
    for (const auto id : order_) {
        if (entries_.at(id).device.uid == uid) {
            return id;
        }
    }
    return std::nullopt;
}

// Judged by the transport alone, so a device that a script added with the aggregate transport
// counts too and can be destroyed like a created one.
bool SimulatedAudioHardware::isAggregate(AudioObjectID id) const {
    const auto* found = entry(id);
    return found != nullptr && found->device.transport == kAudioDeviceTransportTypeAggregate;
}

std::vector<SimulatedAudioHardware::Call> SimulatedAudioHardware::calls(Function function) const {
    std::vector<Call> matching;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(matching),
                 [function](const Call& call) { return call.function == function; });
    return matching;
}

OSStatus SimulatedAudioHardware::getPropertyDataSize(AudioObjectID object,
                                                     const AudioObjectPropertyAddress& address,
                                                     std::uint32_t& outSize) {
    // The record starts out as a success without a value; the branches below fill in what really
    // happened. The other calls follow the same pattern.
    Call call{Function::getPropertyDataSize, object, address, {}, std::nullopt, noErr};
    if (auto failure = injectedFailure(call.function, object, &address)) {
        call.status = *failure;
    } else {
        AudioPropertyValue value;
        // The size is that of the value a read would give now, so it follows overrides and changes
        // in the device list.
        call.status = lookup(object, address, value);
        if (call.status == noErr) {
            outSize = propertyValueByteSize(value);
            call.value = outSize;
        }
    }
    return log(std::move(call));
}

OSStatus SimulatedAudioHardware::getPropertyData(AudioObjectID object,
                                                 const AudioObjectPropertyAddress& address,
                                                 AudioPropertyValue& outValue) {
    Call call{Function::getPropertyData, object, address, {}, std::nullopt, noErr};
    if (auto failure = injectedFailure(call.function, object, &address)) {
        call.status = *failure;
    } else {
        call.status = lookup(object, address, call.value);
        // lookup may fill in a value and still fail, as it does for a name asked for in the wrong
        // scope. Reading into the record first keeps the caller's variable untouched on failure.
        if (call.status == noErr) {
            outValue = call.value;
        }
    }
    return log(std::move(call));
}

OSStatus SimulatedAudioHardware::setPropertyData(AudioObjectID object,
                                                 const AudioObjectPropertyAddress& address,
                                                 const AudioPropertyValue& value) {
    Call call{Function::setPropertyData, object, address, value, std::nullopt, noErr};
    // An injected failure comes before the write, so the device keeps its old value.
    if (auto failure = injectedFailure(call.function, object, &address)) {
        call.status = *failure;
    } else {
        call.status = write(object, address, value);
    }
    return log(std::move(call));
}

OSStatus SimulatedAudioHardware::isPropertySettable(AudioObjectID object,
                                                    const AudioObjectPropertyAddress& address,
                                                    bool& outSettable) {
    Call call{Function::isPropertySettable, object, address, {}, std::nullopt, noErr};
    if (auto failure = injectedFailure(call.function, object, &address)) {
        call.status = *failure;
    } else {
        bool answer = false;
        call.status = settable(object, address, answer);
        if (call.status == noErr) {
            outSettable = answer;
            // The log has no boolean here: the answer is recorded as 1 or 0, and only when the
            // query succeeded.
            call.value = std::uint32_t{answer ? 1U : 0U};
        }
    }
    return log(std::move(call));
}

OSStatus SimulatedAudioHardware::addPropertyListenerBlock(AudioObjectID object,
                                                          const AudioObjectPropertyAddress& address,
                                                          MainLoop& queue,
                                                          AudioObjectPropertyListenerBlock block) {
    Call call{Function::addPropertyListenerBlock, object, address, {}, std::nullopt, noErr};
    if (auto failure = injectedFailure(call.function, object, &address)) {
        call.status = *failure;
    } else if (!block || (object != kAudioObjectSystemObject && entry(object) == nullptr)) {
        // A missing block is reported first, even when the object is unknown as well.
        call.status = block ? kAudioHardwareBadObjectError : kAudio_ParamError;
    } else {
        // The queue is kept as a plain pointer, so the loop must outlive the registration. The
        // shared flag starts as true and goes along with every notification posted for this
        // registration. Registering the same block twice makes two entries, hence two
        // notifications for each change.
        registrations_.push_back(
            {object, address, &queue, std::move(block), std::make_shared<bool>(true)});
    }
    return log(std::move(call));
}

OSStatus SimulatedAudioHardware::removePropertyListenerBlock(
    AudioObjectID object, const AudioObjectPropertyAddress& address, MainLoop& queue,
    const AudioObjectPropertyListenerBlock& block) {
    Call call{Function::removePropertyListenerBlock, object, address, {}, std::nullopt, noErr};
    if (auto failure = injectedFailure(call.function, object, &address)) {
        call.status = *failure;
    } else {
        // Object, address, queue and block must all match those of the registration. Only the
        // first match is removed, so a block registered twice needs two removals.
        const auto found = std::find_if(
            registrations_.begin(), registrations_.end(), [&](const Registration& registration) {
                return registration.object == object && registration.address == address &&
                       registration.queue == &queue && registration.block == block;
            });
        if (found == registrations_.end()) {
            call.status = kAudioHardwareIllegalOperationError;
        } else {
            *found->active = false;
            // Notifications already posted hold the flag just cleared and will do nothing, so the
            // block is not called after its removal. Erasing the entry alone would only stop new
            // ones.
            registrations_.erase(found);
        }
    }
    return log(std::move(call));
}

OSStatus SimulatedAudioHardware::createAggregateDevice(const AudioDictionary& description,
                                                       AudioObjectID& outDeviceID) {
    Call call{Function::createAggregateDevice, kAudioObjectUnknown, {}, {}, description, noErr};
    if (auto failure = injectedFailure(call.function, kAudioObjectUnknown, nullptr)) {
        call.status = *failure;
    } else {
        // The new id goes into the record as its object, and to the caller only on success.
        call.status = createFrom(description, call.object);
        if (call.status == noErr) {
            outDeviceID = call.object;
        }
    }
    return log(std::move(call));
}

OSStatus SimulatedAudioHardware::destroyAggregateDevice(AudioObjectID device) {
    Call call{Function::destroyAggregateDevice, device, {}, {}, std::nullopt, noErr};
    // There is no property address here, so only a failure set for the whole function can apply.
    if (auto failure = injectedFailure(call.function, device, nullptr)) {
        call.status = *failure;
    } else if (entry(device) == nullptr) {
        call.status = kAudioHardwareBadObjectError;
    } else if (!isAggregate(device)) {
        call.status = kAudioHardwareIllegalOperationError;
    } else {
        // May also move the default output, if the aggregate was it.
        erase(device);
    }
    return log(std::move(call));
}

// Failures set for an address come before those set for a function. If reads fail in general and
// one address has its own status, a read of that address gets the address's status. Create and
// destroy pass null and skip the first search.
std::optional<OSStatus>
SimulatedAudioHardware::injectedFailure(Function function, AudioObjectID object,
                                        const AudioObjectPropertyAddress* address) const {
    if (address != nullptr) {
        for (const auto& failure : addressFailures_) {
            if (failure.address == *address && (!failure.object || *failure.object == object)) {
                return failure.status;
            }
        }
    }
    if (const auto found = functionFailures_.find(function); found != functionFailures_.end()) {
        return found->second;
    }
    return std::nullopt;
}

// The single source of answers for reads, sizes and settable queries. The system object knows just
// the device list and the default output; for a device, an override is looked at before the
// scripted fields.
OSStatus SimulatedAudioHardware::lookup(AudioObjectID object,
                                        const AudioObjectPropertyAddress& address,
                                        AudioPropertyValue& outValue) const {
    if (object == kAudioObjectSystemObject) {
        if (address == kAudioHardwareDevicesAddress) {
            outValue = order_;
        } else if (address == kAudioHardwareDefaultOutputDeviceAddress) {
            outValue = std::uint32_t{defaultOutput_};
        } else {
            return kAudioHardwareUnknownPropertyError;
        }
        return noErr;
    }
    const auto* found = entry(object);
    if (found == nullptr) {
        return kAudioHardwareBadObjectError;
    }
    // Checked before scope and selector, so an override can answer at an address that the switch
    // below would refuse.
    if (const auto overridden = found->overrides.find(address);
        overridden != found->overrides.end()) {
        outValue = overridden->second;
        return noErr;
    }
    const auto& device = found->device;
    const bool global = address.mScope == kAudioObjectPropertyScopeGlobal;
    const bool output = address.mScope == kAudioObjectPropertyScopeOutput;
    switch (address.mSelector) {
    case kAudioObjectPropertyName:
        // The value is set even when the scope is wrong; the status decides whether it counts, so
        // callers must not use it after a failure.
        outValue = device.name;
        return global ? noErr : kAudioHardwareUnknownPropertyError;
    case kAudioDevicePropertyDeviceUID:
        outValue = device.uid;
        return global ? noErr : kAudioHardwareUnknownPropertyError;
    case kAudioDevicePropertyTransportType:
        outValue = std::uint32_t{device.transport};
        return global ? noErr : kAudioHardwareUnknownPropertyError;
    case kAudioDevicePropertyNominalSampleRate:
        outValue = device.nominalSampleRate;
        return global ? noErr : kAudioHardwareUnknownPropertyError;
    case kAudioDevicePropertyStreams: {
        // Inputs are numbered after the outputs so that ids do not clash. Device 100 with two
        // outputs and one input gives 100000 and 100001 in the output scope, 100002 in the input
        // scope, and all three in the global scope.
        auto ids = streamIDs(object, output || global ? device.outputStreams : 0, 0);
        if (!output) {
            const auto inputs = streamIDs(object, device.inputStreams, device.outputStreams);
            ids.insert(ids.end(), inputs.begin(), inputs.end());
        }
        outValue = std::move(ids);
        return noErr;
    }
    case kAudioDevicePropertyBufferFrameSizeRange:
        // A device scripted without a range answers as if it did not know the property; its buffer
        // size can still be read.
        if (!output || !device.bufferFrameSizeRange) {
            return kAudioHardwareUnknownPropertyError;
        }
        outValue = *device.bufferFrameSizeRange;
        return noErr;
    case kAudioDevicePropertyBufferFrameSize:
        outValue = std::uint32_t{device.bufferFrameSize};
        return output ? noErr : kAudioHardwareUnknownPropertyError;
    case kAudioDevicePropertyLatency:
        outValue = std::uint32_t{device.latency};
        return output ? noErr : kAudioHardwareUnknownPropertyError;
    case kAudioDevicePropertySafetyOffset:
        outValue = std::uint32_t{device.safetyOffset};
        return output ? noErr : kAudioHardwareUnknownPropertyError;
    case kAudioDevicePropertyVolumeScalar: {
        // Elements are looked up one by one, so a device may have channel volumes and no main one,
        // or the reverse.
        const auto element = device.volumes.find(address.mElement);
        if (!output || element == device.volumes.end()) {
            return kAudioHardwareUnknownPropertyError;
        }
        outValue = element->second.scalar;
        return noErr;
    }
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

OSStatus SimulatedAudioHardware::settable(AudioObjectID object,
                                          const AudioObjectPropertyAddress& address,
                                          bool& outSettable) const {
    AudioPropertyValue ignored;
    // Asking lookup first gives an unknown object or property the same error here as on a read.
    if (const auto status = lookup(object, address, ignored); status != noErr) {
        return status;
    }
    if (address.mSelector == kAudioDevicePropertyVolumeScalar) {
        outSettable = entry(object)->device.volumes.at(address.mElement).settable;
    } else {
        // Apart from volumes, only the default output and the buffer size can be written. A new
        // writable property must be added both here and in write, which otherwise treats it as a
        // volume.
        outSettable = address == kAudioHardwareDefaultOutputDeviceAddress ||
                      address.mSelector == kAudioDevicePropertyBufferFrameSize;
    }
    return noErr;
}

// Refuses in a fixed order: first what cannot be read, with the error of the read, then what is
// read-only, then values of the wrong type or out of range. Nothing is changed before all checks
// have passed. Of the writes, only that of the default output tells listeners.
OSStatus SimulatedAudioHardware::write(AudioObjectID object,
                                       const AudioObjectPropertyAddress& address,
                                       const AudioPropertyValue& value) {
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
        const auto* target = entry(*id);
        // An input-only device cannot become the default output, nor can an id without an entry.
        if (target == nullptr || target->device.outputStreams == 0) {
            return kAudioHardwareBadDeviceError;
        }
        makeDefaultOutput(*id);
        return noErr;
    }
    auto& device = entry(object)->device;
    if (address.mSelector == kAudioDevicePropertyBufferFrameSize) {
        const auto* frames = std::get_if<std::uint32_t>(&value);
        if (frames == nullptr) {
            return kAudioHardwareBadPropertySizeError;
        }
        // Both ends are allowed: with a range of 14 to 4096, a write of 14 or 4096 is accepted and
        // 13 is refused. Without a range any count is taken.
        if (device.bufferFrameSizeRange && (*frames < device.bufferFrameSizeRange->mMinimum ||
                                            *frames > device.bufferFrameSizeRange->mMaximum)) {
            return kAudioHardwareIllegalOperationError;
        }
        device.bufferFrameSize = *frames;
        return noErr;
    }
    // What remains is a volume, since settable lets no other property through. A value that cannot
    // be converted leaves the volume as it was.
    float scalar = 0;
    if (const auto status = volumeScalarFrom(value, scalar); status != noErr) {
        return status;
    }
    device.volumes.at(address.mElement).scalar = scalar;
    return noErr;
}

// Everything that can be refused is checked before an id is used up or an entry made, so a failed
// create leaves the table, the counter and the listeners alone.
OSStatus SimulatedAudioHardware::createFrom(const AudioDictionary& description,
                                            AudioObjectID& outDeviceID) {
    const auto* uid = description.string(kAudioAggregateDeviceUIDKey);
    const auto* name = description.string(kAudioAggregateDeviceNameKey);
    const auto* memberList = description.find(kAudioAggregateDeviceSubDeviceListKey);
    // A list of the wrong type counts as a missing one and ends in the same parameter error.
    const auto* members =
        memberList == nullptr ? nullptr : std::get_if<std::vector<AudioDictionary>>(memberList);
    if (uid == nullptr || uid->empty() || name == nullptr || members == nullptr ||
        members->empty()) {
        return kAudio_ParamError;
    }
    if (deviceWithUID(*uid)) {
        return kAudioHardwareIllegalOperationError;
    }
    std::vector<AudioObjectID> memberIDs;
    for (const auto& member : *members) {
        const auto* memberUID = member.string(kAudioSubDeviceUIDKey);
        const auto id = memberUID == nullptr ? std::nullopt : deviceWithUID(*memberUID);
        // One member without a UID, or with one that no device has, refuses the whole aggregate.
        if (!id) {
            return kAudioHardwareBadDeviceError;
        }
        memberIDs.push_back(*id);
    }
    const auto* masterUID = description.string(kAudioAggregateDeviceMasterSubDeviceKey);
    // The master is optional, and a UID that matches no device is treated as if none had been
    // given.
    const auto master = masterUID == nullptr ? std::nullopt : deviceWithUID(*masterUID);

    Device aggregate = aggregateTemplate_;
    aggregate.uid = *uid;
    aggregate.name = *name;
    // Set again after the copy because a script may have altered the template; isAggregate, and so
    // destroyAggregateDevice, depend on it.
    aggregate.transport = kAudioDeviceTransportTypeAggregate;
    // Keeps the aggregate usable as an output: a template with 0 streams gives 1, one with 2 keeps
    // 2.
    aggregate.outputStreams = std::max(aggregate.outputStreams, 1U);
    // Follows the master, else the first member. With members at 44100 and 48000 and the second as
    // master, the aggregate runs at 48000; without a master it runs at 44100. The rate is copied
    // once and does not follow later changes.
    aggregate.nominalSampleRate =
        entries_.at(master.value_or(memberIDs.front())).device.nominalSampleRate;
    outDeviceID = nextID_++;
    entries_.emplace(outDeviceID, Entry{std::move(aggregate), description, {}});
    order_.push_back(outDeviceID);
    notify(kAudioObjectSystemObject, kAudioHardwareDevicesAddress);
    return noErr;
}

// Null for an id without a device, which callers turn into a bad-object or bad-device error, or
// ignore.
SimulatedAudioHardware::Entry* SimulatedAudioHardware::entry(AudioObjectID id) {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : &found->second;
}

const SimulatedAudioHardware::Entry* SimulatedAudioHardware::entry(AudioObjectID id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : &found->second;
}

// The device leaves both containers before anything is posted or a new default is sought, so the
// search below cannot pick it again. Listeners get the list change first, then the change of
// default.
void SimulatedAudioHardware::erase(AudioObjectID id) {
    entries_.erase(id);
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    notify(kAudioObjectSystemObject, kAudioHardwareDevicesAddress);
    if (defaultOutput_ == id) {
        // Takes the earliest remaining device with an output stream, aggregates included. With
        // outputs 100, 101 and 102 and 101 as the default, removing 101 makes 100 the default.
        const auto next = std::find_if(order_.begin(), order_.end(), [this](AudioObjectID other) {
            return entries_.at(other).device.outputStreams > 0;
        });
        makeDefaultOutput(next == order_.end() ? kAudioObjectUnknown : *next);
    }
}

void SimulatedAudioHardware::notify(AudioObjectID object,
                                    const AudioObjectPropertyAddress& address) {
    for (const auto& registration : registrations_) {
        if (registration.object != object || registration.address != address) {
            continue;
        }
        // The block is posted rather than called, so it runs on the queue its listener chose.
        // Block, flag and address are captured by value because the registration may be gone by
        // then.
        registration.queue->post(
            [block = registration.block, active = registration.active, address] {
                // Checked when the block is due, not when it was posted, which is what lets a
                // removal silence notifications still waiting.
                if (*active) {
                    (*block)(1, &address);
                }
            });
    }
}

OSStatus SimulatedAudioHardware::log(Call call) {
    // Read before the record is moved away; the caller gets the status whether or not logging is
    // on.
    const auto status = call.status;
    if (logging_) {
        calls_.push_back(std::move(call));
    }
    return status;
}

} // namespace echomesh
