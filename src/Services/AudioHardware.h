#pragma once

#include "Runtime/MainLoop.h"
#include "Services/AudioHardwareTypes.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace echomesh {

// A property listener. The registration is this very object: removal needs the pointer that
// was added, not an equal copy.
using AudioObjectPropertyListenerBlock =
    std::shared_ptr<const std::function<void(std::uint32_t, const AudioObjectPropertyAddress*)>>;

// The audio hardware layer: eight functions over objects and their property addresses, each
// answering with a status (noErr for success). Called on the main thread only.
class AudioHardware {
  public:
    AudioHardware() = default;
    AudioHardware(const AudioHardware&) = delete;
    AudioHardware& operator=(const AudioHardware&) = delete;
    virtual ~AudioHardware() = default;

    virtual OSStatus getPropertyDataSize(AudioObjectID object,
                                         const AudioObjectPropertyAddress& address,
                                         std::uint32_t& outSize) = 0;

    // Fills `outValue` with the property's value, typed as the property is; leaves it alone
    // when the status is not noErr.
    virtual OSStatus getPropertyData(AudioObjectID object,
                                     const AudioObjectPropertyAddress& address,
                                     AudioPropertyValue& outValue) = 0;

    virtual OSStatus setPropertyData(AudioObjectID object,
                                     const AudioObjectPropertyAddress& address,
                                     const AudioPropertyValue& value) = 0;

    virtual OSStatus isPropertySettable(AudioObjectID object,
                                        const AudioObjectPropertyAddress& address,
                                        bool& outSettable) = 0;

    // After each change of the property, `block` runs on `queue`, never inside the call that
    // caused the change.
    virtual OSStatus addPropertyListenerBlock(AudioObjectID object,
                                              const AudioObjectPropertyAddress& address,
                                              MainLoop& queue,
                                              AudioObjectPropertyListenerBlock block) = 0;

    virtual OSStatus removePropertyListenerBlock(AudioObjectID object,
                                                 const AudioObjectPropertyAddress& address,
                                                 MainLoop& queue,
                                                 const AudioObjectPropertyListenerBlock& block) = 0;

    virtual OSStatus createAggregateDevice(const AudioDictionary& description,
                                           AudioObjectID& outDeviceID) = 0;

    virtual OSStatus destroyAggregateDevice(AudioObjectID device) = 0;
};

} // namespace echomesh
