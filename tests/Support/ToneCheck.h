#pragma once

#include "Support/PrivateSoundServer.h"

#include <map>
#include <string>
#include <vector>

namespace echomesh::testing {

// Plays a second of a 440 Hz tone to the server's default output while recording the monitor of
// each of `sinks`, and gives how loud each recording is: the root mean square, from 0 to 1.
std::map<std::string, double> loudnessOfTone(const PrivateSoundServer& server,
                                             const std::vector<std::string>& sinks);

} // namespace echomesh::testing
