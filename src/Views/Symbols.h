#pragma once

#include "Models/AudioDevice.h"

#include <string_view>

namespace echomesh {

// The symbol of a transport, for the device rows and the card's chips alike.
std::string_view transportSymbol(TransportType transport);
// The symbol of a device: its transport's, or a speaker's for one in another room.
std::string_view deviceSymbol(const AudioDevice& device);

} // namespace echomesh
