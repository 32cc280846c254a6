/*
 * Matches devices to UIDs by linear search, keeping the order of the device list; a UID that
 * matches nothing gives null or is left out.
 */
#pragma once

#include "Models/AudioDevice.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace echomesh {

inline std::vector<std::string> uidsOf(const std::vector<AudioDevice>& devices) {
    std::vector<std::string> uids;
    uids.reserve(devices.size());
    for (const auto& device : devices) {
        uids.push_back(device.uid);
    }
    return uids;
}

// The pointer leads into the caller's vector: it must not be used once that vector is changed or
// destroyed, nor be taken from a temporary.
inline const AudioDevice* firstWithUID(const std::vector<AudioDevice>& devices,
                                       const std::string& uid) {
    const auto found =
        std::find_if(devices.begin(), devices.end(),
                     [&uid](const AudioDevice& device) { return device.uid == uid; });
    return found == devices.end() ? nullptr : &*found;
}

// The listed devices whose UID is among `uids`, in list order.
inline std::vector<AudioDevice> listedAmong(const std::vector<AudioDevice>& devices,
                                            const std::vector<std::string>& uids) {
    // Holds copies, so it outlives the list it came from. Devices a, b, c with UIDs c, x, a give
    // a, c.
    std::vector<AudioDevice> listed;
    std::copy_if(devices.begin(), devices.end(), std::back_inserter(listed),
                 [&uids](const AudioDevice& device) {
                     return std::find(uids.begin(), uids.end(), device.uid) != uids.end();
                 });
    return listed;
}

} // namespace echomesh
