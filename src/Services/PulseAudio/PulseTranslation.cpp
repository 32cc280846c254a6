/*
 * Turns libpulse's structures and error codes into the hardware layer's own types. Sinks and
 * sources go through one template, which copies the strings, so a CachedDevice outlives the
 * callback that delivered the info. Levels go back the other way through channelVolume.
 */
#include "Services/PulseAudio/PulseTranslation.h"

#include <algorithm>

namespace echomesh {

namespace {

template <typename Info>
CachedDevice cachedDeviceOf(const Info& info, bool isSink) {
    CachedDevice device;
    device.isSink = isSink;
    device.index = info.index;
    device.name = info.name != nullptr ? info.name : "";
    // A device without a description shows its name, so the description is empty only when the
    // name is too.
    device.description = info.description != nullptr ? info.description : device.name;
    // A device without ports has a null active_port; its port is then the empty string.
    const std::string port = info.active_port != nullptr && info.active_port->name != nullptr
                                 ? info.active_port->name
                                 : "";
    const auto properties = propertiesOf(info.proplist);
    device.transport = transportFromProperties(properties, port);
    device.syncDelayMs = syncDelayMsOf(properties);
    device.stageOf = delayStageOwner(properties);
    device.stageMember = delayStageMember(properties);
    device.activePort = port;
    device.bluetoothAddress = bluetoothAddressFromProperties(properties);
    device.rate = info.sample_spec.rate;
    // The array in pa_cvolume has a fixed size, and only the first `channels` entries count: a
    // stereo device gives two levels.
    device.volume.assign(info.volume.values, info.volume.values + info.volume.channels);
    device.muted = info.mute != 0;
    device.latencyUsec = info.latency;
    device.ownerModule = info.owner_module;
    device.card = info.card;
    return device;
}

} // namespace

OSStatus statusForError(int error) {
    switch (error) {
    case PA_ERR_NOENTITY:
        return kAudioHardwareBadObjectError;
    case PA_ERR_INVALID:
        return kAudio_ParamError;
    case PA_ERR_ACCESS:
    case PA_ERR_MODINITFAILED:
    case PA_ERR_EXIST:
        return kAudioHardwareIllegalOperationError;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_NOTIMPLEMENTED:
        return kAudioHardwareUnsupportedOperationError;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_TIMEOUT:
    case PA_ERR_KILLED:
    case PA_ERR_BADSTATE:
        return kAudioHardwareNotRunningError;
    // PA_OK lands here too, so a call that could not start is reported as an error even if the
    // context recorded none.
    default:
        return kAudioHardwareUnspecifiedError;
    }
}

SoundServerProperties propertiesOf(const pa_proplist* proplist) {
    SoundServerProperties properties;
    void* state = nullptr;
    while (const char* key = pa_proplist_iterate(proplist, &state)) {
        // libpulse returns null for a value that is not valid text, such as binary data; those
        // keys are left out.
        if (const char* value = pa_proplist_gets(proplist, key)) {
            properties.emplace(key, value);
        }
    }
    return properties;
}

CachedDevice cachedDevice(const pa_sink_info& info) {
    return cachedDeviceOf(info, true);
}

CachedDevice cachedDevice(const pa_source_info& info) {
    return cachedDeviceOf(info, false);
}

pa_cvolume channelVolume(const std::vector<std::uint32_t>& levels) {
    pa_cvolume volume{};
    // Clamped to the room in `values`, which bounds the copy below: 2 levels give 2 channels, 40
    // give PA_CHANNELS_MAX, and an empty vector gives 0.
    volume.channels =
        static_cast<std::uint8_t>(std::min<std::size_t>(levels.size(), PA_CHANNELS_MAX));
    std::copy_n(levels.begin(), volume.channels, volume.values);
    return volume;
}

} // namespace echomesh
