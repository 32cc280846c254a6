#pragma once

// The server's objects and errors in the hardware layer's terms.

#include "Services/SoundServer/SoundServerDevice.h"
#include "Services/SoundServer/SoundServerSnapshot.h"

#include <pulse/pulseaudio.h>

namespace echomesh {

OSStatus statusForError(int error);

SoundServerProperties propertiesOf(const pa_proplist* proplist);

CachedDevice cachedDevice(const pa_sink_info& info);
CachedDevice cachedDevice(const pa_source_info& info);

// Per-channel levels as the server takes them.
pa_cvolume channelVolume(const std::vector<std::uint32_t>& levels);

} // namespace echomesh
