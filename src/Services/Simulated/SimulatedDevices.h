#pragma once

#include "Models/AudioDevice.h"
#include "Services/PropertyListenerRegistry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// One device of the simulated hardware, as a test scripts it.
struct SimulatedDevice {
    struct VolumeElement {
        float scalar = 1.0F;
        bool settable = true;
    };

    std::string uid;
    std::string name;
    FourCharCode transport = kAudioDeviceTransportTypeBuiltIn;
    double nominalSampleRate = 48000;
    std::uint32_t outputStreams = 1;
    std::uint32_t inputStreams = 0;
    // Keyed by element: 0 is the main element, n the n-th channel.
    std::map<AudioObjectPropertyElement, VolumeElement> volumes = {{0, {}}, {1, {}}, {2, {}}};
    // None for a device without a mute switch; settable with the main volume.
    std::optional<bool> muted = false;
    // A Bluetooth device's address and the level its card reports; empty and none elsewhere.
    std::string bluetoothAddress;
    std::optional<float> batteryLevel;
    std::uint32_t latency = 0;
    std::uint32_t safetyOffset = 0;
    std::uint32_t bufferFrameSize = 512;
    std::optional<AudioValueRange> bufferFrameSizeRange = AudioValueRange{15, 4096};
};

// The simulated hardware's devices, its default output and their answers. Every change, made
// by a script or by a write, is told to the listeners.
class SimulatedDevices {
  public:
    explicit SimulatedDevices(PropertyListenerRegistry& listeners) : listeners_(listeners) {}

    AudioObjectID add(SimulatedDevice device);
    void change(AudioObjectID id, const std::function<void(SimulatedDevice&)>& apply);
    // Removing the default output moves the default to the first remaining output (or none).
    void remove(AudioObjectID id);
    void makeDefaultOutput(AudioObjectID id);
    void reportDeviceListChange();
    // The server going away (multi-output devices die with it, the rest is out of reach) and
    // coming back in a new session, with a default output of its own choosing.
    void setServerReachable(bool reachable);
    void overrideProperty(AudioObjectID id, const AudioObjectPropertyAddress& address,
                          AudioPropertyValue value);
    SimulatedDevice& aggregateTemplate() { return aggregateTemplate_; }

    bool exists(AudioObjectID id) const { return entry(id) != nullptr; }
    const SimulatedDevice* device(AudioObjectID id) const;
    std::optional<AudioObjectID> deviceWithUID(const std::string& uid) const;
    const std::vector<AudioObjectID>& order() const { return order_; }
    AudioObjectID defaultOutput() const { return defaultOutput_; }
    bool isAggregate(AudioObjectID id) const;

    OSStatus read(AudioObjectID object, const AudioObjectPropertyAddress& address,
                  AudioPropertyValue& outValue) const;
    OSStatus settable(AudioObjectID object, const AudioObjectPropertyAddress& address,
                      bool& outSettable) const;
    OSStatus write(AudioObjectID object, const AudioObjectPropertyAddress& address,
                   const AudioPropertyValue& value);
    OSStatus create(const AudioDictionary& description, AudioObjectID& outDeviceID);
    OSStatus destroy(AudioObjectID id);

  private:
    struct Entry {
        SimulatedDevice device;
        std::map<AudioObjectPropertyAddress, AudioPropertyValue> overrides;
    };

    static SimulatedDevice defaultAggregateTemplate();
    static OSStatus readEntry(const Entry& entry, AudioObjectID id,
                              const AudioObjectPropertyAddress& address,
                              AudioPropertyValue& outValue);
    // Null for an unknown device, and for every device while the server is out of reach.
    const Entry* entry(AudioObjectID id) const;
    void chooseDefaultOutput();
    OSStatus writeDeviceProperty(SimulatedDevice& device, const AudioObjectPropertyAddress& address,
                                 const AudioPropertyValue& value);
    // Applies `apply` to the entry and tells the listeners what it changed.
    void edit(AudioObjectID id, const std::function<void(Entry&)>& apply);

    PropertyListenerRegistry& listeners_;
    std::map<AudioObjectID, Entry> entries_;
    std::vector<AudioObjectID> order_;
    AudioObjectID nextID_ = 100;
    AudioObjectID defaultOutput_ = kAudioObjectUnknown;
    std::uint32_t session_ = 1;
    std::uint32_t lastSession_ = 1;
    SimulatedDevice aggregateTemplate_ = defaultAggregateTemplate();
};

} // namespace echomesh
