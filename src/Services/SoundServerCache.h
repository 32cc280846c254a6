#pragma once

#include "Models/AudioDevice.h"
#include "Services/AudioHardwareTypes.h"

#include <cstdint>
#include <map>
#include <memory>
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
    std::uint64_t latencyUsec = 0;
    std::uint32_t ownerModule = 0;
    std::uint32_t card = 0;
    std::string activePort;
};

// A consistent, read-only picture of the server, cheap to hand to the main thread.
struct SoundServerSnapshot {
    bool connected = false;
    // Sinks, then sources, each by server index.
    std::vector<AudioObjectID> order;
    std::unordered_map<AudioObjectID, CachedDevice> devices;
    AudioObjectID defaultSink = kAudioObjectUnknown;
    // Card index -> port name -> latency offset in microseconds.
    std::map<std::uint32_t, std::map<std::string, std::int64_t>> portLatencyOffsets;

    const CachedDevice* device(AudioObjectID id) const;
    const CachedDevice* sinkNamed(std::string_view name) const;
    // The latency offset of the device's active port, in microseconds; 0 without one.
    std::int64_t portLatencyOffsetUsec(const CachedDevice& device) const;

    // Answers a read of the hardware layer: the system's device list and default output, and
    // each device's name, UID, transport, rate, streams, volumes and latency terms.
    OSStatus read(AudioObjectID object, const AudioObjectPropertyAddress& address,
                  AudioPropertyValue& outValue) const;
    // The default output and sink volumes can be set; every other property that exists cannot.
    OSStatus settable(AudioObjectID object, const AudioObjectPropertyAddress& address,
                      bool& outSettable) const;
};

// The server's state as the subscription reports it, with the object IDs handed out for it.
// An object keeps its ID across removal and reconnection as long as its name is the same, so
// that an ID never names another device. Not thread-safe: the backend guards it.
class SoundServerCache {
  public:
    // Stores the device with its ID filled in; says whether it was not known before.
    bool upsert(CachedDevice device);
    // Says whether the device was known.
    bool erase(bool isSink, std::uint32_t index);
    // Says whether the name changed.
    bool setDefaultSinkName(std::string name);
    void setCardPorts(std::uint32_t card, std::map<std::string, std::int64_t> offsets);
    void eraseCard(std::uint32_t card);
    // The server went away: nothing is known any more, but the names keep their IDs.
    void clear();

    AudioObjectID idOf(bool isSink, std::uint32_t index) const;
    std::shared_ptr<const SoundServerSnapshot> snapshot(bool connected) const;

  private:
    using Key = std::pair<bool, std::uint32_t>; // (is a source, index): sinks sort first

    std::map<Key, CachedDevice> live_;
    std::map<std::pair<bool, std::string>, AudioObjectID, std::less<>> idsByName_;
    std::string defaultSinkName_;
    std::map<std::uint32_t, std::map<std::string, std::int64_t>> cards_;
    AudioObjectID nextID_ = 2; // 0 is no object and 1 the system
};

} // namespace echomesh
