#pragma once

#include "Services/MeasurementProbe.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// Plays a sound on one output while recording an input, for finding when the sound arrives:
// one take of the measurement of the outputs' timing. A connection of its own, for as long as
// the take lasts; the call blocks, so it runs away from the main thread. Once cancelled, a
// probe stays cancelled.
class SoundProbe {
  public:
    // `server` as PULSE_SERVER takes it; empty for the user's own.
    explicit SoundProbe(std::string server) : server_(std::move(server)) {}

    // Records `source` (the default input when empty) while `sound` plays on `sink`, and for
    // `tail` after it. None when the server, the output or the input fails, when it all takes
    // longer than `timeout`, or once `cancel` was called.
    std::optional<ProbeTake> playAndRecord(const std::string& sink, const std::string& source,
                                           const std::vector<float>& sound, std::uint32_t rate,
                                           std::chrono::milliseconds tail,
                                           std::chrono::milliseconds timeout);
    // From any thread: the take under way ends without a result.
    void cancel() { cancelled_ = true; }

  private:
    std::string server_;
    std::atomic<bool> cancelled_ = false;
};

} // namespace echomesh
