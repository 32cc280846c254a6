#pragma once

#include "HardwareTypes/AudioHardwareTypes.h"
#include "Runtime/MainLoop.h"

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
//
// Every implementation gives the same answers:
// - Objects: the system object (1) has the device list 'dev#' (every device, inputs and
//   multi-output devices included), the default output 'dOut' (0 when there is none) and the
//   server session 'sess' (see AudioHardwareTypes.h), all on the global scope, element 0. While
//   the server cannot be reached, the device list is empty. A device ID is never 0 or 1 and
//   never names another device.
// - Reads of a device: 'lnam', 'uid ', 'tran', 'nsrt', 'btad' and 'batt' on the global scope;
// 'ltnc', 'saft',
//   'fsiz' and 'fsz#' on the output scope; 'stm#' on any scope (empty where the device has no
//   stream of that direction); 'volm' on the output scope, element 0 for the whole device and
//   n for its n-th channel; 'mute' (1 or 0) on the output scope. All but 'volm' are on
//   element 0. A device need not have every
//   property; one it lacks, or an address outside these rules, answers 'who?'.
// - Statuses: an unknown object '!obj'; an unknown property 'who?'; a value of the wrong type
//   '!siz'; a property that exists but cannot be set 'nope'; a volume that is not a finite
//   number -50 (a finite one is stored clamped to 0...1); a default output that is not an
//   output device '!dev'; a server that cannot be reached 'stop'.
// - Writes: 'dOut', and 'volm' and 'mute' where the device has software volume, are settable;
//   element 0 of 'volm' sets every channel.
// - Listeners: a null block is refused with -50, an unknown object with '!obj', removing a
//   block that is not registered with 'nope'. After each change of a property (the device
//   list, the default output, the server session, a device's name, rate, latency terms,
//   volumes or mute, whoever made it) the listeners whose address matches it (wildcards included)
//   run on their queue, never inside the call that caused the change and never after their removal.
//   When a device goes away, every listener on it runs once with its own address; reads then answer
//   '!obj'.
// - Multi-output devices: the description is read by `readMultiOutputDescription`; one that
//   lacks its "uid", "name" or members, or has a member without a "uid", is refused with -50;
//   a member that is not an output device with '!dev'; a "uid" that a device already has with
//   'nope'; a member's sync offset that is not a whole number from 0 to 5000 with -50. The new
//   device has transport 'grup', the description's name and UID, and the rate of its clock
//   member; it appears in 'dev#'. Members with a smaller offset than the largest are held back
//   by the difference, by nothing that appears in 'dev#', and the device's latency includes the
//   largest offset. Destroying an unknown ID answers '!obj', a
//   device that is not a multi-output device 'nope'. When the default output goes away, the
//   default moves to another output device (or to none).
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

    // The sound server's own words for why the last call that changes the setup (a property
    // write, creating or destroying a device) failed; empty where it gave none, or the call
    // succeeded. Asked on the main thread, right after the failure.
    virtual std::string lastFailureReason() const { return {}; }
};

} // namespace echomesh
