#pragma once

#include "Models/AudioDevice.h"
#include "Services/SoundServer/SoundServerIdentity.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace echomesh {

// The server's 100 % volume.
inline constexpr std::uint32_t soundServerVolumeNorm = 0x10000;

// One sink or source as the sound server last described it.
struct CachedDevice {
    AudioObjectID id = kAudioObjectUnknown;
    bool isSink = true;
    std::uint32_t index = 0;
    std::string name;
    std::string description;
    TransportType transport = TransportType::unknown;
    std::uint32_t rate = 0;
    // Per channel, in the server's units (0x10000 is 100 %).
    std::vector<std::uint32_t> volume;
    bool muted = false;
    std::uint64_t latencyUsec = 0;
    std::uint32_t ownerModule = 0;
    std::uint32_t card = 0;
    std::string activePort;
    // The Bluetooth device it plays on; empty for none.
    std::string bluetoothAddress;
    // A combined sink's delay stages add this much to what it reports.
    std::uint32_t syncDelayMs = 0;
    // Set on a delay stage: the names of the combined sink it serves and of the member it plays
    // into.
    std::string stageOf;
    std::string stageMember;

    friend bool operator==(const CachedDevice&, const CachedDevice&) = default;
};

// A consistent, read-only picture of the server, cheap to hand to the main thread.
struct SoundServerSnapshot {
    bool connected = false;
    // The connection's number while connected, 0 otherwise.
    std::uint32_t session = 0;
    // Sinks, then sources, each by server index.
    std::vector<AudioObjectID> order;
    std::unordered_map<AudioObjectID, CachedDevice> devices;
    AudioObjectID defaultSink = kAudioObjectUnknown;
    // Card index -> port name -> latency offset in microseconds.
    std::map<std::uint32_t, std::map<std::string, std::int64_t>> portLatencyOffsets;
    // Card index -> the battery level the card reports, in percent.
    std::map<std::uint32_t, float> cardBatteries;
    SoundServerIdentity identity;
    // Our delay stages: no device of the hardware layer, listed only for their removal.
    std::vector<CachedDevice> delayStages;

    const CachedDevice* device(AudioObjectID id) const;
    const CachedDevice* sinkNamed(std::string_view name) const;
    // The latency offset of the device's active port, in microseconds; 0 without one.
    std::int64_t portLatencyOffsetUsec(const CachedDevice& device) const;
    // The battery level of the device's card, where it reports one.
    std::optional<float> cardBattery(const CachedDevice& device) const;

    // Answers a read of the hardware layer: the system's device list and default output, and
    // each device's name, UID, transport, rate, streams, volumes and latency terms.
    OSStatus read(AudioObjectID object, const AudioObjectPropertyAddress& address,
                  AudioPropertyValue& outValue) const;
    // The default output and sink volumes and mutes can be set; every other property that exists
    // cannot.
    OSStatus settable(AudioObjectID object, const AudioObjectPropertyAddress& address,
                      bool& outSettable) const;
};

// What listeners must hear when the picture of the server changes from one snapshot to the
// next.
struct SoundServerChanges {
    bool session = false;
    bool deviceList = false;
    bool defaultOutput = false;
    std::vector<AudioObjectID> removed;
    std::vector<std::pair<AudioObjectID, AudioObjectPropertyAddress>> properties;

    bool empty() const {
        return !session && !deviceList && !defaultOutput && removed.empty() && properties.empty();
    }
};

SoundServerChanges changesBetween(const SoundServerSnapshot& before,
                                  const SoundServerSnapshot& after);

} // namespace echomesh
