#pragma once

// What the sound server says about a sink or source, turned into the hardware layer's terms.
// No libpulse here: these rules are plain data in, plain data out.

#include "Models/AudioDevice.h"
#include "Services/SoundServer/SoundServerIdentity.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace echomesh {

using SoundServerProperties = std::map<std::string, std::string, std::less<>>;

// Marks the combined sinks this program makes.
inline constexpr std::string_view multiOutputPropertyKey = "echomesh.multioutput";
inline constexpr std::string_view combineModuleName = "module-combine-sink";

// How a sink or source is attached, from its properties and the name of its active port.
TransportType transportFromProperties(const SoundServerProperties& properties,
                                      std::string_view activePort);

// Whether the server would take `name` as a sink name as it is: 1 to 127 of
// [A-Za-z0-9._-]. Anything else could be renamed or read as module-argument syntax.
bool isPlainSinkName(std::string_view name);

// What a server's combine module takes, of the arguments we give it.
struct CombineModuleDialect {
    // The members' list: "slaves" on PulseAudio and PipeWire before 1.0, which ignores "sinks"
    // and would combine every sink; "sinks" from PipeWire 1.0, whose newest versions refuse
    // "slaves".
    std::string_view memberListKey = "slaves";
    // PipeWire from 0.3.71 delays each member by its gap to the slowest at once, when asked.
    bool latencyCompensation = false;
    // The version could not be read: this is what PulseAudio and the PipeWire of Debian 12
    // take.
    bool guessed = false;

    static CombineModuleDialect of(const SoundServerIdentity& server);
};

// The argument string for the combine module, or none when any part could change what the
// arguments say. Members are listed once each, in their first order.
std::optional<std::string> combineModuleArguments(const CombineModuleDialect& dialect,
                                                  std::string_view sinkName,
                                                  std::string_view description,
                                                  const std::vector<std::string>& memberNames,
                                                  std::uint32_t rate);

} // namespace echomesh
