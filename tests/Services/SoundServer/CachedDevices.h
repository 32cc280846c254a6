#pragma once

#include "Services/SoundServer/SoundServerCache.h"

#include <string>

namespace echomesh {

// A USB sink at 48 kHz, full volume on the left and half on the right, and a source like it.
inline CachedDevice sink(std::uint32_t index, const std::string& name) {
    CachedDevice device;
    device.isSink = true;
    device.index = index;
    device.name = name;
    device.description = "Sink " + name;
    device.transport = TransportType::usb;
    device.rate = 48000;
    device.volume = {0x10000, 0x8000};
    return device;
}

inline CachedDevice source(std::uint32_t index, const std::string& name) {
    auto device = sink(index, name);
    device.isSink = false;
    device.volume.clear();
    return device;
}

} // namespace echomesh
