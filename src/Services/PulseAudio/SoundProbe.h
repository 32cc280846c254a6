#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// Plays a sound on one output while recording an input, for finding when the sound arrives:
// what the measurement of the outputs' timing hears. A connection of its own, for as long as
// one take lasts; the call blocks, so it runs away from the main thread.
class SoundProbe {
  public:
    struct Take {
        // Mono, at the rate asked for, from before the sound was played until after it.
        std::vector<float> recording;
        // Where in the recording the sound's first sample left for the output, in ms, by both
        // streams' timing: an arrival found in the recording less this is the output's own.
        double soundStartMs = 0;
    };

    // `server` as PULSE_SERVER takes it; empty for the user's own.
    explicit SoundProbe(std::string server) : server_(std::move(server)) {}

    // Records `source` (the default input when empty) while `sound` plays on `sink`, and for
    // `tail` after it. None when the server, the output or the input fails, when it all takes
    // longer than `timeout`, or once `cancel` is called.
    std::optional<Take> playAndRecord(const std::string& sink, const std::string& source,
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
