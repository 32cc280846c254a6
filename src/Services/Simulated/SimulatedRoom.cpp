/*
 * Plays the part of a room with a microphone in it. The recording is computed as soon as a take is
 * asked for, then held back on the main loop until the take would have ended. pending_ holds the
 * callback still owed; both the timer and a cancel empty it before calling, so the callback may
 * ask for another take.
 */
#include "Services/Simulated/SimulatedRoom.h"

#include <chrono>
#include <cmath>
#include <random>
#include <utility>

namespace echomesh {

void SimulatedRoom::playAndRecord(ProbeRequest request, TakeDone done) {
    requests_.push_back(request);
    auto take = takeOf(request);
    const auto soundMs = request.sound ? 1000.0 * static_cast<double>(request.sound->size()) /
                                             std::max<std::uint32_t>(request.rate, 1)
                                       : 0.0;
    const auto lasts = std::chrono::duration<double, std::milli>(leadMs + soundMs) + request.tail;
    pending_ = std::make_shared<TakeDone>(std::move(done));
    mainLoop_.postAfter(std::chrono::duration_cast<MainLoop::Duration>(lasts),
                        [this, pending = std::weak_ptr(pending_), take = std::move(take)] {
                            // The timer holds only a weak pointer, so a take cancelled in the
                            // meantime finds nothing here and passes silently.
                            const auto finished = pending.lock();
                            if (!finished || finished != pending_) {
                                return;
                            }
                            pending_.reset();
                            (*finished)(take);
                        });
}

void SimulatedRoom::cancel() {
    if (const auto done = std::exchange(pending_, nullptr)) {
        (*done)(std::nullopt);
    }
}

std::optional<ProbeTake> SimulatedRoom::takeOf(const ProbeRequest& request) const {
    if (failing_ || !request.sound || request.rate == 0) {
        return std::nullopt;
    }
    const auto rate = static_cast<double>(request.rate);
    const auto& sound = *request.sound;
    // For 4800 frames of sound at 48000 with a tail of 300: 48000 * 500 / 1000 + 4800 = 28800
    // frames, the same 600 ms the timer waits.
    const auto frames = static_cast<std::size_t>(
        rate * (leadMs + static_cast<double>(request.tail.count())) / 1000.0 +
        static_cast<double>(sound.size()));
    ProbeTake take{std::vector<float>(frames), leadMs};
    // The same noise for every take, so that a test's figures do not wander.
    std::minstd_rand generator(static_cast<unsigned>(requests_.size()));
    std::normal_distribution<float> noise(0.0F, 0.01F);
    for (auto& sample : take.recording) {
        sample = noise(generator);
    }
    if (const auto placed = lateness_.find(request.outputUID); placed != lateness_.end()) {
        // An output 150 ms late at 48000 starts at frame 350 * 48 = 16800; sound running past the
        // recording's end is cut.
        const auto start =
            static_cast<std::size_t>(std::lround((leadMs + placed->second) * rate / 1000.0));
        for (std::size_t frame = 0; frame < sound.size() && start + frame < frames; ++frame) {
            take.recording[start + frame] += sound[frame];
        }
    }
    return take;
}

} // namespace echomesh
