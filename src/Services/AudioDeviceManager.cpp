/*
 * Turns property reads, writes and listener registrations on the audio hardware into typed calls
 * about devices, volumes and the default output. Property values come through read(), which gives
 * nothing on failure, and its callers choose a fallback, skip the device or pass the absence on.
 * Creating or destroying a multi-output device and setting the default output throw an error that
 * failure() has logged; writes of volume, mute and buffer size ignore their status. Listener
 * handlers are posted to the main loop instead of running inside the notification. The shared
 * instance needs installShared() before its first use.
 */
#include "Services/AudioDeviceManager.h"

#include "Runtime/ProgramLog.h"
#include "Runtime/RandomUUID.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace echomesh {

namespace {

constexpr double fallbackSampleRate = 48000;
// Lower bound for the buffer size that minimizeBufferSize() asks for; at 48000 frames a second it
// lasts about 5.3 ms.
constexpr double smallestBufferFrames = 256;
// Element 0 is the main control, 1 and 2 are the first two channels. A device may offer only some
// of them.
constexpr std::uint32_t volumeElements[] = {0, 1, 2};

// What installShared() leaves for shared() to build the instance from. The pointers own nothing,
// so both objects must outlive the shared manager.
struct SharedEnvironment {
    AudioHardware* hardware = nullptr;
    MainLoop* mainLoop = nullptr;
    bool created = false;
};

SharedEnvironment& sharedEnvironment() {
    static SharedEnvironment environment;
    return environment;
}

} // namespace

AudioDeviceManager::AudioDeviceManager(AudioHardware& hardware, MainLoop& mainLoop)
    : hardware_(hardware), mainLoop_(mainLoop) {}

// May be repeated until shared() has built its instance, and the last call wins. After that it
// throws, because the instance keeps the references it was built with.
void AudioDeviceManager::installShared(AudioHardware& hardware, MainLoop& mainLoop) {
    auto& environment = sharedEnvironment();
    if (environment.created) {
        throw std::logic_error("the shared audio device manager already exists");
    }
    environment.hardware = &hardware;
    environment.mainLoop = &mainLoop;
}

AudioDeviceManager& AudioDeviceManager::shared() {
    // Built on the first call. If the initializer throws, the static stays uninitialized and the
    // next call tries again, so a call made too early can be made good by installing the hardware.
    static AudioDeviceManager instance = [] {
        auto& environment = sharedEnvironment();
        if (environment.hardware == nullptr || environment.mainLoop == nullptr) {
            throw std::logic_error("no audio hardware was installed for the shared manager");
        }
        // Set only after the check, so that a failed attempt does not block a later
        // installShared().
        environment.created = true;
        return AudioDeviceManager(*environment.hardware, *environment.mainLoop);
    }();
    return instance;
}

// Reads one property as a T. A failed status and a value of another type both give none, so
// callers cannot tell the two apart and need only one fallback.
template <typename T>
std::optional<T> AudioDeviceManager::read(AudioObjectID object,
                                          const AudioObjectPropertyAddress& address) const {
    AudioPropertyValue value;
    if (hardware_.getPropertyData(object, address, value) != noErr) {
        return std::nullopt;
    }
    // A value of another type than the property has is as good as a failed read.
    if (auto* held = std::get_if<T>(&value)) {
        return std::move(*held);
    }
    return std::nullopt;
}

// Asks for the size and then for the list, and gives none if either call fails. The size decides
// the length: with four-byte IDs, a size of 12 always gives three entries, so a shorter list is
// padded with kAudioObjectUnknown and a longer one is cut. Callers must therefore expect entries
// that are no device.
std::optional<std::vector<AudioObjectID>> AudioDeviceManager::deviceList() const {
    std::uint32_t size = 0;
    if (hardware_.getPropertyDataSize(kAudioObjectSystemObject, kAudioHardwareDevicesAddress,
                                      size) != noErr) {
        return std::nullopt;
    }
    auto devices =
        read<std::vector<AudioObjectID>>(kAudioObjectSystemObject, kAudioHardwareDevicesAddress);
    if (!devices) {
        return std::nullopt;
    }
    // The list is read into room for as many IDs as the size said, zero-filled.
    devices->resize(size / sizeof(AudioObjectID), kAudioObjectUnknown);
    return devices;
}

std::vector<AudioDevice> AudioDeviceManager::allOutputDevices() const {
    return devicesWithStreams(kAudioObjectPropertyScopeOutput);
}

std::vector<AudioDevice> AudioDeviceManager::allInputDevices() const {
    return devicesWithStreams(kAudioObjectPropertyScopeInput);
}

// Lists the devices that have streams in `scope`, in the order of the device list. A device whose
// name or UID cannot be read is left out, and so are aggregates, among them the multi-output
// devices created here. An unreadable device list gives an empty result, the same as having no
// devices.
std::vector<AudioDevice>
AudioDeviceManager::devicesWithStreams(AudioObjectPropertyScope scope) const {
    std::vector<AudioDevice> result;
    const auto devices = deviceList();
    if (!devices) {
        return result;
    }
    result.reserve(devices->size());
    for (const auto id : *devices) {
        // A device without streams in this scope reports a size of zero; a device with both inputs
        // and outputs appears in both lists.
        std::uint32_t streamsSize = 0;
        if (hardware_.getPropertyDataSize(
                id, {kAudioDevicePropertyStreams, scope, kAudioObjectPropertyElementMain},
                streamsSize) != noErr ||
            streamsSize == 0) {
            continue;
        }
        auto name = stringProperty(id, kAudioObjectPropertyName);
        if (!name) {
            continue;
        }
        auto uid = stringProperty(id, kAudioDevicePropertyDeviceUID);
        if (!uid) {
            continue;
        }
        const auto transport = transportType(id);
        if (transport == TransportType::aggregate) {
            continue;
        }
        // A rate that is not a finite, non-negative number is no better than a failed read.
        auto rate = read<double>(id, globalAddress(kAudioDevicePropertyNominalSampleRate))
                        .value_or(fallbackSampleRate);
        // Zero passes this test and is kept, so users of the rate must check it before dividing by
        // it.
        if (!std::isfinite(rate) || rate < 0) {
            rate = fallbackSampleRate;
        }
        result.push_back(
            AudioDevice{id, std::move(*uid), std::move(*name), transport, rate, batteryLevel(id),
                        stringProperty(id, kAudioDevicePropertyBluetoothAddress).value_or("")});
    }
    return result;
}

std::optional<std::string>
AudioDeviceManager::stringProperty(AudioObjectID device,
                                   AudioObjectPropertySelector selector) const {
    return read<std::string>(device, globalAddress(selector));
}

// A failed read is passed on as code 0, so the caller gets a transport type in either case.
TransportType AudioDeviceManager::transportType(AudioObjectID device) const {
    return transportTypeFromCode(
        read<std::uint32_t>(device, globalAddress(kAudioDevicePropertyTransportType)).value_or(0));
}

std::optional<AudioObjectID> AudioDeviceManager::deviceIDForUID(std::string_view uid) const {
    const auto devices = deviceList();
    if (!devices) {
        return std::nullopt;
    }
    for (const auto id : *devices) {
        // An empty optional equals no string, so a device whose UID cannot be read does not match,
        // not even an empty `uid`.
        if (stringProperty(id, kAudioDevicePropertyDeviceUID) == uid) {
            return id;
        }
    }
    return std::nullopt;
}

// Adds the device's latency, safety offset and buffer, all in frames, and converts the sum to
// milliseconds. For example, 100 + 44 + 336 frames at 48000 Hz are 480 frames, or 10 ms. A frame
// count that cannot be read adds nothing, so the result may be lower than the real delay.
double AudioDeviceManager::reportedLatencyMs(AudioObjectID device) const {
    const auto frames = [&](AudioObjectPropertySelector selector) {
        return static_cast<double>(
            read<std::uint32_t>(device, outputAddress(selector)).value_or(0));
    };
    const double latency = frames(kAudioDevicePropertyLatency);
    const double safetyOffset = frames(kAudioDevicePropertySafetyOffset);
    const double bufferFrames = frames(kAudioDevicePropertyBufferFrameSize);
    const double rate = read<double>(device, globalAddress(kAudioDevicePropertyNominalSampleRate))
                            .value_or(fallbackSampleRate);
    // Written as a negation so that NaN is caught together with zero and negative rates, none of
    // which may be divided by.
    if (!(rate > 0)) {
        return 0;
    }
    return (latency + safetyOffset + bufferFrames) / rate * 1000;
}

// Asks for the smallest buffer the device reports, but not less than smallestBufferFrames: a
// minimum of 15.5 leads to 256 frames, one of 300.2 to 301. This is an attempt only: without a
// usable range nothing is written, and a refused write is not reported.
void AudioDeviceManager::minimizeBufferSize(AudioObjectID device) const {
    const auto range =
        read<AudioValueRange>(device, outputAddress(kAudioDevicePropertyBufferFrameSizeRange));
    if (!range || !(range->mMinimum > 0)) {
        return;
    }
    // Whole frames, never below the reported minimum. A minimum that no 32-bit frame count
    // can meet (infinite, or 2^32 and above) leaves the buffer as it is.
    const double frames = std::max(std::ceil(range->mMinimum), smallestBufferFrames);
    // Must come before the cast below, as converting a double that does not fit into 32 bits is
    // undefined behaviour.
    if (!(frames <= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))) {
        return;
    }
    hardware_.setPropertyData(device, outputAddress(kAudioDevicePropertyBufferFrameSize),
                              static_cast<std::uint32_t>(frames));
}

std::optional<AudioObjectID> AudioDeviceManager::defaultOutputDeviceID() const {
    const auto id =
        read<std::uint32_t>(kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress);
    // The server's "no device" ID becomes none, so callers have a single case to handle.
    if (!id || *id == kAudioObjectUnknown) {
        return std::nullopt;
    }
    return id;
}

void AudioDeviceManager::setDeviceVolume(AudioObjectID device, float volume) const {
    const float clamped = volume > 1.0F ? 1.0F : (volume < 0.0F ? 0.0F : volume);
    // Each element is written whatever became of the one before it, so a device that lacks one of
    // the controls still takes the volume on the others.
    for (const auto element : volumeElements) {
        hardware_.setPropertyData(device, outputAddress(kAudioDevicePropertyVolumeScalar, element),
                                  clamped);
    }
}

// Reads the main element only. Without a readable volume there is no result, even if the mute
// state could be read; without a readable mute state the device counts as not muted.
std::optional<DeviceVolume> AudioDeviceManager::deviceVolume(AudioObjectID device) const {
    const auto volume = read<float>(device, outputAddress(kAudioDevicePropertyVolumeScalar, 0));
    if (!volume) {
        return std::nullopt;
    }
    const auto muted = read<std::uint32_t>(device, outputAddress(kAudioDevicePropertyMute, 0));
    // The server keeps volumes in steps of 1/65536: 70 % comes back as 69.9997 %, which would
    // show as 69 %.
    return DeviceVolume{std::round(*volume * 10000.0F) / 10000.0F, muted.value_or(0) != 0};
}

std::optional<float> AudioDeviceManager::batteryLevel(AudioObjectID device) const {
    return read<float>(device, globalAddress(kAudioDevicePropertyBatteryLevel));
}

void AudioDeviceManager::setDeviceMute(AudioObjectID device, bool muted) const {
    hardware_.setPropertyData(device, outputAddress(kAudioDevicePropertyMute, 0),
                              std::uint32_t{muted ? 1U : 0U});
}

// Wraps `handler` in a block that posts it to the main loop. The block drops the notification's
// arguments, so a handler does not learn which property changed and has to read again what it
// needs. The returned handle is the block itself; keep it, because removal needs it.
AudioDeviceManager::ListenerHandle
AudioDeviceManager::addListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                std::function<void()> handler) const {
    auto block = std::make_shared<
        const std::function<void(std::uint32_t, const AudioObjectPropertyAddress*)>>(
        [&mainLoop = mainLoop_, handler = std::move(handler)](
            std::uint32_t, const AudioObjectPropertyAddress*) { mainLoop.post(handler); });
    hardware_.addPropertyListenerBlock(object, address, mainLoop_, block);
    return block;
}

// Takes the object and address used for the registration together with the handle it returned. The
// public pairs below keep object and address equal on both sides, so a change to one of a pair
// must be made to the other.
void AudioDeviceManager::removeListener(AudioObjectID object,
                                        const AudioObjectPropertyAddress& address,
                                        const ListenerHandle& handle) const {
    hardware_.removePropertyListenerBlock(object, address, mainLoop_, handle);
}

AudioDeviceManager::ListenerHandle
AudioDeviceManager::addDeviceListListener(std::function<void()> handler) const {
    return addListener(kAudioObjectSystemObject, kAudioHardwareDevicesAddress, std::move(handler));
}

void AudioDeviceManager::removeDeviceListListener(const ListenerHandle& handle) const {
    removeListener(kAudioObjectSystemObject, kAudioHardwareDevicesAddress, handle);
}

AudioDeviceManager::ListenerHandle
AudioDeviceManager::addDefaultOutputListener(std::function<void()> handler) const {
    return addListener(kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress,
                       std::move(handler));
}

void AudioDeviceManager::removeDefaultOutputListener(const ListenerHandle& handle) const {
    removeListener(kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress, handle);
}

namespace {
// Every property, every scope and element.
constexpr AudioObjectPropertyAddress allPropertiesAddress{kAudioObjectPropertySelectorWildcard,
                                                          kAudioObjectPropertyScopeWildcard,
                                                          kAudioObjectPropertyElementWildcard};
} // namespace

// A single registration covers every property of the device, so one change on the device may call
// the handler several times.
AudioDeviceManager::ListenerHandle
AudioDeviceManager::addDevicePropertyListener(AudioObjectID device,
                                              std::function<void()> handler) const {
    return addListener(device, allPropertiesAddress, std::move(handler));
}

void AudioDeviceManager::removeDevicePropertyListener(AudioObjectID device,
                                                      const ListenerHandle& handle) const {
    removeListener(device, allPropertiesAddress, handle);
}

// Falls back to 1 if the session cannot be read, so a failed read looks the same as session 1.
std::uint32_t AudioDeviceManager::serverSession() const {
    return read<std::uint32_t>(kAudioObjectSystemObject, kAudioHardwareServerSessionAddress)
        .value_or(1);
}

// Destroys multi-output devices that an earlier run left behind. A device must carry this
// program's UID prefix, be an aggregate and be absent from `owned`; callers must list there each
// one still in use, or it is destroyed too. Only devices that are really gone are returned, while
// a refused destruction is passed over without an error or a log line.
std::vector<AudioObjectID> AudioDeviceManager::destroyLeftoverMultiOutputDevices(
    const std::vector<AudioObjectID>& owned) const {
    std::vector<AudioObjectID> destroyed;
    for (const auto id : deviceList().value_or(std::vector<AudioObjectID>{})) {
        const auto uid = stringProperty(id, kAudioDevicePropertyDeviceUID);
        if (!uid || !uid->starts_with(multiOutputUIDPrefix) ||
            transportType(id) != TransportType::aggregate ||
            std::find(owned.begin(), owned.end(), id) != owned.end()) {
            continue;
        }
        if (hardware_.destroyAggregateDevice(id) == noErr) {
            destroyed.push_back(id);
        }
    }
    return destroyed;
}

// Returns the error for the caller to throw, so that each throw also leaves a log line with the
// status.
AudioManagerError AudioDeviceManager::failure(AudioManagerError::Kind kind, OSStatus status) const {
    AudioManagerError error(kind, status, hardware_.lastFailureReason());
    // The user reads the sentence; the status is kept here for a bug report.
    logLine(error.errorDescription() + " [status " + statusCodeText(status) + "]");
    return error;
}

// Creates an aggregate of `deviceUIDs` and returns its ID, or throws if the server refuses. The
// caller then owns the device and ends it with destroyMultiOutputDevice(). `masterUID` is passed
// on unchecked, so it is up to the caller to name one of the members.
AudioObjectID
AudioDeviceManager::createMultiOutputDevice(const std::vector<std::string>& deviceUIDs,
                                            const std::string& masterUID,
                                            const SyncOffsets& syncOffsetsMs) const {
    std::vector<AudioDictionary> members;
    members.reserve(deviceUIDs.size());
    for (const auto& uid : deviceUIDs) {
        AudioDictionary member{{{std::string(kAudioSubDeviceUIDKey), uid}}};
        // Only a positive offset is written, cut to longestSyncOffsetMs. A member with no offset,
        // or with zero or less, goes without the key.
        if (const auto offset = syncOffsetsMs.find(uid);
            offset != syncOffsetsMs.end() && offset->second > 0) {
            member.entries.emplace(kAudioSubDeviceSyncOffsetKey,
                                   std::int64_t{std::min(offset->second, longestSyncOffsetMs)});
        }
        members.push_back(std::move(member));
    }
    AudioDictionary description;
    description.entries.emplace(kAudioAggregateDeviceNameKey, std::string(multiOutputDeviceName));
    // The fixed prefix is how destroyLeftoverMultiOutputDevices() recognizes the device later, and
    // the random part keeps two devices from sharing a UID.
    description.entries.emplace(kAudioAggregateDeviceUIDKey,
                                std::string(multiOutputUIDPrefix) + randomUUIDString());
    description.entries.emplace(kAudioAggregateDeviceSubDeviceListKey, std::move(members));
    // Stacked makes the members play the same channels; otherwise the aggregate would line their
    // channels up side by side.
    description.entries.emplace(kAudioAggregateDeviceIsStackedKey, std::int64_t{1});
    description.entries.emplace(kAudioAggregateDeviceMasterSubDeviceKey, masterUID);

    AudioObjectID device = kAudioObjectUnknown;
    const auto status = hardware_.createAggregateDevice(description, device);
    if (status != noErr) {
        throw failure(AudioManagerError::Kind::deviceCreationFailed, status);
    }
    // Its outcome is not checked: a device that keeps its larger buffer is still returned.
    minimizeBufferSize(device);
    return device;
}

// Unlike the volume and mute setters, this throws on a refusal, so a caller that goes on knows the
// server accepted the write.
void AudioDeviceManager::setDefaultOutputDevice(AudioObjectID device) const {
    const auto status = hardware_.setPropertyData(
        kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress, std::uint32_t{device});
    if (status != noErr) {
        throw failure(AudioManagerError::Kind::propertyWriteFailed, status);
    }
}

// Throws if the server refuses, in contrast to the cleanup of leftovers, which goes on to the next
// device.
void AudioDeviceManager::destroyMultiOutputDevice(AudioObjectID device) const {
    const auto status = hardware_.destroyAggregateDevice(device);
    if (status != noErr) {
        throw failure(AudioManagerError::Kind::deviceDestructionFailed, status);
    }
}

} // namespace echomesh
