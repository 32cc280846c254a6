#pragma once

#include "Support/PrivateSoundServer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace echomesh::testing {

// What the recordings of the tests are: signed 16-bit stereo at 48 kHz.
inline constexpr unsigned recordingRate = 48000;

// Starts recording `source` of `server` into the raw file `path`; stop it with
// `server.interrupt`.
pid_t startRecorder(const PrivateSoundServer& server, const std::string& source,
                    const std::string& path);

// How many recordings run on the server, loopbacks included.
std::size_t recordingCount(const PrivateSoundServer& server);

// Waits until `count` recordings run on the server: whatever is played must not start before
// them.
void waitForRecorders(const PrivateSoundServer& server, std::size_t count);

// The samples of a raw recording, interleaved as recorded.
std::vector<std::int16_t> readRawSamples(const std::string& path);

} // namespace echomesh::testing
