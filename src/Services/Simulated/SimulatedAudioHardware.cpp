/*
 * Answers the audio hardware calls from memory. Each override packs its arguments into a Call and
 * hands it to answer(), which looks for an injected failure first and otherwise runs the given
 * lambda on devices_ or listeners_, then logs the outcome. An injected failure therefore leaves
 * both the simulated state and the caller's output argument as they were. Scripted changes and
 * hardware calls work on the same devices_, so each sees what the other did.
 */
#include "Services/Simulated/SimulatedAudioHardware.h"

#include <algorithm>
#include <utility>

namespace echomesh {

namespace {

// Short words for the log text. With no default label, a compiler can warn when a new enumerator
// has no case here.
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

} // namespace

// The lambda gets the Call by reference so that it can fill in the value or the new object ID
// before the entry is logged. It does not run at all when a failure is injected.
template <typename Respond>
OSStatus SimulatedAudioHardware::answer(Call call, Respond&& respond) {
    // Creating and destroying have no property address. They pass null below, so an address
    // failure can't match the blank address in their Call.
    const bool hasAddress = call.function != Function::createAggregateDevice &&
                            call.function != Function::destroyAggregateDevice;
    if (auto failure =
            injectedFailure(call.function, call.object, hasAddress ? &call.address : nullptr)) {
        call.status = *failure;
    } else {
        call.status = respond(call);
    }
    // Copied out first, because the call is moved into the log before the return.
    const auto status = call.status;
    if (logging_) {
        calls_.push_back(std::move(call));
    }
    return status;
}

std::string SimulatedAudioHardware::Call::text() const {
    // A successful creation shows the new device's ID here, as in "create 105 -> 0"; a failed one
    // shows kAudioObjectUnknown.
    std::string text = std::string(functionName(function)) + " " + std::to_string(object);
    switch (function) {
    case Function::createAggregateDevice:
    case Function::destroyAggregateDevice:
        break;
    case Function::setPropertyData:
        text += " " + addressText(address) + " = " + propertyValueText(value);
        break;
    // Reads and listener calls show their address only. What a read answered stays in the Call's
    // value.
    default:
        text += " " + addressText(address);
        break;
    }
    return text + " -> " + std::to_string(status);
}

// Fields not set here keep the defaults of SimulatedDevice, among them the stream counts, the
// volumes and the mute state.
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
    // Without volumes and a mute state, reads of these properties answer
    // kAudioHardwareUnknownPropertyError instead of a value.
    device.volumes.clear();
    device.muted.reset();
    return device;
}

// One status is held per function, so a second call for the same function replaces the first.
void SimulatedAudioHardware::failFunction(Function function, OSStatus status) {
    functionFailures_[function] = status;
}

// Entries are kept in the order they were added and the first match wins. A later entry for the
// same address and object has no effect until clearFailures().
void SimulatedAudioHardware::failAddress(const AudioObjectPropertyAddress& address, OSStatus status,
                                         std::optional<AudioObjectID> object) {
    addressFailures_.push_back({object, address, status});
}

// Values set with overrideProperty() are stored with their device and stay in force.
void SimulatedAudioHardware::clearFailures() {
    functionFailures_.clear();
    addressFailures_.clear();
    failureReason_.clear();
}

// Out of line: inlined into a test, GCC 12 takes the moved variant for uninitialised.
void SimulatedAudioHardware::overrideProperty(AudioObjectID id,
                                              const AudioObjectPropertyAddress& address,
                                              AudioPropertyValue value) {
    devices_.overrideProperty(id, address, std::move(value));
}

// Returns copies in the order the calls were made, so the result stays usable after clearCalls().
std::vector<SimulatedAudioHardware::Call> SimulatedAudioHardware::calls(Function function) const {
    std::vector<Call> matching;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(matching),
                 [function](const Call& call) { return call.function == function; });
    return matching;
}

OSStatus SimulatedAudioHardware::getPropertyDataSize(AudioObjectID object,
                                                     const AudioObjectPropertyAddress& address,
                                                     std::uint32_t& outSize) {
    return answer({Function::getPropertyDataSize, object, address, {}, std::nullopt, noErr},
                  [&](Call& call) {
                      // The whole value is read just to be measured, so a size request fails with
                      // the same statuses as reading the property would.
                      AudioPropertyValue value;
                      const auto status = devices_.read(object, address, value);
                      if (status == noErr) {
                          outSize = propertyValueByteSize(value);
                          // The log holds the size that was answered, not the property's value.
                          call.value = outSize;
                      }
                      return status;
                  });
}

OSStatus SimulatedAudioHardware::getPropertyData(AudioObjectID object,
                                                 const AudioObjectPropertyAddress& address,
                                                 AudioPropertyValue& outValue) {
    return answer({Function::getPropertyData, object, address, {}, std::nullopt, noErr},
                  [&](Call& call) {
                      // Reading into the call first gives the log its copy and leaves outValue
                      // alone when the read fails.
                      const auto status = devices_.read(object, address, call.value);
                      if (status == noErr) {
                          outValue = call.value;
                      }
                      return status;
                  });
}

OSStatus SimulatedAudioHardware::setPropertyData(AudioObjectID object,
                                                 const AudioObjectPropertyAddress& address,
                                                 const AudioPropertyValue& value) {
    // The value is copied into the call before the write, so a refused write is logged with what
    // it tried to set.
    return answer({Function::setPropertyData, object, address, value, std::nullopt, noErr},
                  [&](Call&) { return devices_.write(object, address, value); });
}

OSStatus SimulatedAudioHardware::isPropertySettable(AudioObjectID object,
                                                    const AudioObjectPropertyAddress& address,
                                                    bool& outSettable) {
    return answer({Function::isPropertySettable, object, address, {}, std::nullopt, noErr},
                  [&](Call& call) {
                      bool settable = false;
                      const auto status = devices_.settable(object, address, settable);
                      // outSettable is written on success only; the log stores the answer as 1 or
                      // 0.
                      if (status == noErr) {
                          outSettable = settable;
                          call.value = std::uint32_t{settable ? 1U : 0U};
                      }
                      return status;
                  });
}

OSStatus SimulatedAudioHardware::addPropertyListenerBlock(AudioObjectID object,
                                                          const AudioObjectPropertyAddress& address,
                                                          MainLoop& queue,
                                                          AudioObjectPropertyListenerBlock block) {
    return answer({Function::addPropertyListenerBlock, object, address, {}, std::nullopt, noErr},
                  [&](Call&) {
                      // The system object is no entry among the devices, so it is let through by
                      // name. An empty block skips this check and gets its status from the
                      // registry.
                      if (block && object != kAudioObjectSystemObject && !devices_.exists(object)) {
                          return kAudioHardwareBadObjectError;
                      }
                      return listeners_.add(object, address, queue, std::move(block));
                  });
}

OSStatus SimulatedAudioHardware::removePropertyListenerBlock(
    AudioObjectID object, const AudioObjectPropertyAddress& address, MainLoop& queue,
    const AudioObjectPropertyListenerBlock& block) {
    // The object is not looked up here: for a device that has gone, the registry decides the
    // status, not a bad-object check.
    return answer({Function::removePropertyListenerBlock, object, address, {}, std::nullopt, noErr},
                  [&](Call&) { return listeners_.remove(object, address, queue, block); });
}

OSStatus SimulatedAudioHardware::createAggregateDevice(const AudioDictionary& description,
                                                       AudioObjectID& outDeviceID) {
    return answer(
        {Function::createAggregateDevice, kAudioObjectUnknown, {}, {}, description, noErr},
        [&](Call& call) {
            // The new ID goes into the call first, so that the log names the device that was
            // created.
            const auto status = devices_.create(description, call.object);
            if (status == noErr) {
                outDeviceID = call.object;
            }
            return status;
        });
}

OSStatus SimulatedAudioHardware::destroyAggregateDevice(AudioObjectID device) {
    return answer({Function::destroyAggregateDevice, device, {}, {}, std::nullopt, noErr},
                  [&](Call&) { return devices_.destroy(device); });
}

std::optional<OSStatus>
SimulatedAudioHardware::injectedFailure(Function function, AudioObjectID object,
                                        const AudioObjectPropertyAddress* address) const {
    // For example, with 1 set for an address and 2 for getPropertyData, reading that address gives
    // 1 and reading another gives 2. Setting a property at that address also gives 1, as an
    // address entry holds for every function that passes an address.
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

} // namespace echomesh
