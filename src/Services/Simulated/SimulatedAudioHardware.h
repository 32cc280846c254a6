#pragma once

#include "Models/AudioDevice.h"
#include "Services/AudioHardware.h"
#include "Services/PropertyListenerRegistry.h"
#include "Services/Simulated/SimulatedDevices.h"

#include <cstdint>
#include <functional>
#include <map>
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
    using Device = SimulatedDevice;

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

    // Scripting. Every change reaches the listeners as a change made elsewhere would.
    AudioObjectID addDevice(Device device) { return devices_.add(std::move(device)); }
    void changeDevice(AudioObjectID id, const std::function<void(Device&)>& change) {
        devices_.change(id, change);
    }
    // Removing the default output moves the default to the first remaining output (or none).
    void removeDevice(AudioObjectID id) { devices_.remove(id); }
    void makeDefaultOutput(AudioObjectID id) { devices_.makeDefaultOutput(id); }
    // Fires the device-list listeners as if the list had changed.
    void reportDeviceListChange() { devices_.reportDeviceListChange(); }
    void setServerReachable(bool reachable) { devices_.setServerReachable(reachable); }
    // What new aggregates start from; they take their rate from the clock member.
    Device& aggregateTemplate() { return devices_.aggregateTemplate(); }

    // Failure injection, until cleared. An address failure takes precedence over a function
    // failure; without `object` it applies to every object.
    void failFunction(Function function, OSStatus status);
    void failAddress(const AudioObjectPropertyAddress& address, OSStatus status,
                     std::optional<AudioObjectID> object = std::nullopt);
    // The server's words that come with every failure, until cleared.
    void setFailureReason(std::string reason) { failureReason_ = std::move(reason); }
    void clearFailures();
    // Answers reads of one address with `value` whatever its type, for malformed data.
    void overrideProperty(AudioObjectID id, const AudioObjectPropertyAddress& address,
                          AudioPropertyValue value);

    // Inspection.
    const Device* device(AudioObjectID id) const { return devices_.device(id); }
    std::optional<AudioObjectID> deviceWithUID(const std::string& uid) const {
        return devices_.deviceWithUID(uid);
    }
    const std::vector<AudioObjectID>& deviceIDs() const { return devices_.order(); }
    AudioObjectID defaultOutput() const { return devices_.defaultOutput(); }
    bool isAggregate(AudioObjectID id) const { return devices_.isAggregate(id); }
    std::size_t listenerCount() const { return listeners_.size(); }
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
    std::string lastFailureReason() const override { return failureReason_; }

  private:
    struct AddressFailure {
        std::optional<AudioObjectID> object;
        AudioObjectPropertyAddress address;
        OSStatus status;
    };

    std::optional<OSStatus> injectedFailure(Function function, AudioObjectID object,
                                            const AudioObjectPropertyAddress* address) const;
    // Answers the call with its injected failure, or with what `answer` gives; logs it.
    template <typename Respond>
    OSStatus answer(Call call, Respond&& respond);

    PropertyListenerRegistry listeners_;
    SimulatedDevices devices_{listeners_};
    std::map<Function, OSStatus> functionFailures_;
    std::vector<AddressFailure> addressFailures_;
    std::string failureReason_;
    std::vector<Call> calls_;
    bool logging_ = true;
};

} // namespace echomesh
