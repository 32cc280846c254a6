/*
 * Plays and records one take at a time on a worker thread and posts its result back to the main
 * loop. The worker holds only a weak reference to pending_, which the main loop owns. A result
 * whose pending_ was dropped or replaced is therefore discarded, and each callback runs at most
 * once.
 */
#include "Services/PulseAudio/PulseMeasurementProbe.h"

#include "Services/PulseAudio/SoundProbe.h"

#include <chrono>
#include <utility>

namespace echomesh {

namespace {

// Enough for a slow server to open both streams, and the sound and the tail to pass.
constexpr auto takeTimeout = std::chrono::seconds(10);

} // namespace

PulseMeasurementProbe::PulseMeasurementProbe(std::string server, MainLoop& mainLoop)
    : server_(std::move(server)), mainLoop_(mainLoop) {}

PulseMeasurementProbe::~PulseMeasurementProbe() {
    cancel();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void PulseMeasurementProbe::playAndRecord(ProbeRequest request, TakeDone done) {
    // Assigning to a std::thread that is still joinable would end the program. Without a cancel()
    // first, this blocks until the earlier take ends by itself.
    if (worker_.joinable()) {
        worker_.join();
    }
    pending_ = std::make_shared<TakeDone>(std::move(done));
    probe_ = std::make_shared<SoundProbe>(server_);
    worker_ = std::thread(
        [this, probe = probe_, pending = std::weak_ptr(pending_), request = std::move(request)] {
            static const std::vector<float> silence;
            auto result = probe->playAndRecord(request.outputUID, request.inputUID,
                                               request.sound ? *request.sound : silence,
                                               request.rate, request.tail, takeTimeout);
            // The probe outlives its thread, which the destructor joins: `this` is still here.
            mainLoop_.post([this, pending, result = std::move(result)]() mutable {
                const auto finished = pending.lock();
                if (!finished || finished != pending_) {
                    return;
                }
                // Emptied before the call, so that the callback may start the next take;
                // `finished` keeps the callable alive meanwhile.
                pending_.reset();
                (*finished)(std::move(result));
            });
        });
}

void PulseMeasurementProbe::cancel() {
    if (probe_) {
        probe_->cancel();
    }
    if (const auto done = std::exchange(pending_, nullptr)) {
        (*done)(std::nullopt);
    }
}

} // namespace echomesh
