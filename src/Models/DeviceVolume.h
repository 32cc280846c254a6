#pragma once

namespace echomesh {

// What an output plays at, as the sound server says: its volume from 0 to 1 (the loudest
// channel) and whether it is muted.
struct DeviceVolume {
    float volume = 1.0F;
    bool muted = false;

    friend bool operator==(const DeviceVolume&, const DeviceVolume&) = default;
};

} // namespace echomesh
