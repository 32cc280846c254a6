#pragma once

#include "HardwareTypes/AudioHardwareTypes.h"

#include <functional>
#include <vector>

namespace echomesh {

// Which addresses a device can be asked at all: noErr, or 'who?' for a selector the hardware
// layer does not know or an address outside its scope and element rules. Whether the device
// really has the property is the hardware's own question after that.
OSStatus devicePropertyAddressStatus(const AudioObjectPropertyAddress& address);

// What the system object holds.
struct SystemProperties {
    const std::vector<AudioObjectID>& devices;
    AudioObjectID defaultOutput; // 0 for none
    std::uint32_t serverSession; // 0 while unreachable
};

// Answers a read of the system object: its device list, default output and server session.
OSStatus readSystemProperty(const AudioObjectPropertyAddress& address,
                            const SystemProperties& system, AudioPropertyValue& outValue);

// Reads one property of one device, as a hardware answers it.
using DevicePropertyReader =
    std::function<OSStatus(const AudioObjectPropertyAddress&, AudioPropertyValue&)>;

// The addresses whose answers differ between two readings of the same device: name, UID,
// transport, rate, Bluetooth address, battery, latency terms, buffer size, mute and every volume
// element. A property that
// appears or disappears counts as changed.
std::vector<AudioObjectPropertyAddress> changedDeviceProperties(const DevicePropertyReader& before,
                                                                const DevicePropertyReader& after);

} // namespace echomesh
