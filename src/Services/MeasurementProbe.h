#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// One sound played on one output while an input records the room.
struct ProbeRequest {
    std::string outputUID;
    // The input that listens; the default input when empty.
    std::string inputUID;
    std::shared_ptr<const std::vector<float>> sound;
    std::uint32_t rate = 48000;
    // How long the input goes on listening once the sound has been played: an output that
    // sounds later than this is not heard.
    std::chrono::milliseconds tail{700};
};

// What the input heard.
struct ProbeTake {
    // Mono, at the request's rate, from before the sound was played until after it.
    std::vector<float> recording;
    // Where in the recording the sound's first sample left for the output, in ms, by both
    // streams' timing: an arrival found in the recording less this is the output's own.
    double soundStartMs = 0;
};

// What plays a sound on an output and listens to the room meanwhile, for measuring how late
// each output sounds. The input is open only while a take is under way.
class MeasurementProbe {
  public:
    // Called on the main loop, once per take; none when the output or the input could not be
    // opened, the sound server failed or the take was cancelled.
    using TakeDone = std::function<void(std::optional<ProbeTake>)>;

    MeasurementProbe() = default;
    MeasurementProbe(const MeasurementProbe&) = delete;
    MeasurementProbe& operator=(const MeasurementProbe&) = delete;
    virtual ~MeasurementProbe() = default;

    // Starts one take; one at a time.
    virtual void playAndRecord(ProbeRequest request, TakeDone done) = 0;
    // Ends the take under way: its `done` is called with none before this returns, and nothing
    // of it reaches the main loop afterwards.
    virtual void cancel() = 0;
};

} // namespace echomesh
