#pragma once

#include "Models/AudioDevice.h"
#include "Services/AudioHardware.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// An audio hardware kept in memory, for tests and the demo mode. Devices are scripted in and
// out; it logs every call in order and can be told to fail any function or any single address
// with a given status. Listeners run through the main loop they were registered with, never
// inside the call that caused the change. Main thread only.
class SimulatedAudioHardware final : public AudioHardware {
  public:
    struct VolumeElement {
        float scalar = 1.0F;
        bool settable = true;
    };

    struct Device {
        std::string uid;
        std::string name;
        FourCharCode transport = kAudioDeviceTransportTypeBuiltIn;
        double nominalSampleRate = 48000;
        std::uint32_t outputStreams = 1;
        std::uint32_t inputStreams = 0;
        // Keyed by element: 0 is the main element, n the n-th channel.
        std::map<AudioObjectPropertyElement, VolumeElement> volumes = {{0, {}}, {1, {}}, {2, {}}};
        std::uint32_t latency = 0;
        std::uint32_t safetyOffset = 0;
        std::uint32_t bufferFrameSize = 512;
        std::optional<AudioValueRange> bufferFrameSizeRange = AudioValueRange{15, 4096};
    };

    enum class Function {
        getPropertyDataSize,
        getPropertyData,
        setPropertyData,
        isPropertySettable,
        addPropertyListenerBlock,
        removePropertyListenerBlock,
        createAggregateDevice,
        destroyAggregateDevice,
    };

    // One call as it was made and answered. `value` is what was written, or what a read
    // answered; `description` is set for aggregate creation.
    struct Call {
        Function function;
        AudioObjectID object = kAudioObjectUnknown;
        AudioObjectPropertyAddress address;
        AudioPropertyValue value;
        std::optional<AudioDictionary> description;
        OSStatus status = noErr;

        // "set 101 volm/outp/0 = 1 -> 0"
        std::string text() const;
    };

    // A device with outputs and no inputs, as most test devices are.
    static Device outputDevice(std::string uid, std::string name,
                               TransportType transport = TransportType::builtIn,
                               double nominalSampleRate = 48000);
    static Device inputOnlyDevice(std::string uid, std::string name,
                                  TransportType transport = TransportType::usb);

    // Scripting. Adding or removing a device fires the device-list listeners; removing the
    // default output moves the default to the first remaining output device (or to none).
    AudioObjectID addDevice(Device device);
    void changeDevice(AudioObjectID id, const std::function<void(Device&)>& change);
    void removeDevice(AudioObjectID id);
    void makeDefaultOutput(AudioObjectID id);
    // Fires the device-list listeners as if the list had changed.
    void reportDeviceListChange();

    // What new aggregates start from; they take their rate from the master member.
    Device& aggregateTemplate() { return aggregateTemplate_; }

    // Failure injection, until cleared. An address failure takes precedence over a function
    // failure; without `object` it applies to every object.
    void failFunction(Function function, OSStatus status);
    void failAddress(const AudioObjectPropertyAddress& address, OSStatus status,
                     std::optional<AudioObjectID> object = std::nullopt);
    void clearFailures();
    // Answers reads of one address with `value` whatever its type, for malformed data.
    void overrideProperty(AudioObjectID id, const AudioObjectPropertyAddress& address,
                          AudioPropertyValue value);

    // Inspection.
    const Device* device(AudioObjectID id) const;
    std::optional<AudioObjectID> deviceWithUID(const std::string& uid) const;
    const std::vector<AudioObjectID>& deviceIDs() const { return order_; }
    AudioObjectID defaultOutput() const { return defaultOutput_; }
    bool isAggregate(AudioObjectID id) const;
    std::size_t listenerCount() const { return registrations_.size(); }
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> calls(Function function) const;
    void clearCalls() { calls_.clear(); }
    // Benchmarks switch the call log off so that it does not grow.
    void setLogging(bool enabled) { logging_ = enabled; }

    OSStatus getPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                 std::uint32_t& outSize) override;
    OSStatus getPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                             AudioPropertyValue& outValue) override;
    OSStatus setPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                             const AudioPropertyValue& value) override;
    OSStatus isPropertySettable(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                bool& outSettable) override;
    OSStatus addPropertyListenerBlock(AudioObjectID object,
                                      const AudioObjectPropertyAddress& address, MainLoop& queue,
                                      AudioObjectPropertyListenerBlock block) override;
    OSStatus removePropertyListenerBlock(AudioObjectID object,
                                         const AudioObjectPropertyAddress& address, MainLoop& queue,
                                         const AudioObjectPropertyListenerBlock& block) override;
    OSStatus createAggregateDevice(const AudioDictionary& description,
                                   AudioObjectID& outDeviceID) override;
    OSStatus destroyAggregateDevice(AudioObjectID device) override;

  private:
    struct Entry {
        Device device;
        std::optional<AudioDictionary> aggregateDescription;
        std::map<AudioObjectPropertyAddress, AudioPropertyValue> overrides;
    };

    struct AddressFailure {
        std::optional<AudioObjectID> object;
        AudioObjectPropertyAddress address;
        OSStatus status;
    };

    struct Registration {
        AudioObjectID object;
        AudioObjectPropertyAddress address;
        MainLoop* queue;
        AudioObjectPropertyListenerBlock block;
        std::shared_ptr<bool> active;
    };

    static Device defaultAggregateTemplate();
    std::optional<OSStatus> injectedFailure(Function function, AudioObjectID object,
                                            const AudioObjectPropertyAddress* address) const;
    OSStatus lookup(AudioObjectID object, const AudioObjectPropertyAddress& address,
                    AudioPropertyValue& outValue) const;
    OSStatus settable(AudioObjectID object, const AudioObjectPropertyAddress& address,
                      bool& outSettable) const;
    OSStatus write(AudioObjectID object, const AudioObjectPropertyAddress& address,
                   const AudioPropertyValue& value);
    OSStatus createFrom(const AudioDictionary& description, AudioObjectID& outDeviceID);
    Entry* entry(AudioObjectID id);
    const Entry* entry(AudioObjectID id) const;
    void erase(AudioObjectID id);
    void notify(AudioObjectID object, const AudioObjectPropertyAddress& address);
    OSStatus log(Call call);

    std::map<AudioObjectID, Entry> entries_;
    std::vector<AudioObjectID> order_;
    AudioObjectID nextID_ = 100;
    AudioObjectID defaultOutput_ = kAudioObjectUnknown;
    Device aggregateTemplate_ = defaultAggregateTemplate();
    std::map<Function, OSStatus> functionFailures_;
    std::vector<AddressFailure> addressFailures_;
    std::vector<Registration> registrations_;
    std::vector<Call> calls_;
    bool logging_ = true;
};

} // namespace echomesh
