#include "Measurement/SyncMeasurement.h"

#include <algorithm>
#include <cmath>

namespace echomesh {

namespace {

// The typical heard take, when more than `heardShare` of the takes were heard: the mean of those
// near the median without the highest and the lowest of them, with the median's confidence.
// The median leaves out a take that caught an echo; leaving out the two ends too keeps a take
// that a busy machine made a few ms early or late from pulling the mean (a plain mean of the
// near takes let such glitches through). The mean of the rest evens out the steps of a server
// that starts a stream only at the turn of its processing period, so that one take lands a
// period later than another.
std::optional<Arrival> typicalTake(const std::vector<std::optional<Arrival>>& takes) {
    std::vector<Arrival> heard;
    for (const auto& take : takes) {
        if (take) {
            heard.push_back(*take);
        }
    }
    if (heard.empty() ||
        static_cast<double>(heard.size()) <= heardShare * static_cast<double>(takes.size())) {
        return std::nullopt;
    }
    std::sort(heard.begin(), heard.end(),
              [](const Arrival& a, const Arrival& b) { return a.delayMs < b.delayMs; });
    auto typical = heard[(heard.size() - 1) / 2];
    std::vector<double> near;
    for (const auto& take : heard) {
        if (std::fabs(take.delayMs - typical.delayMs) <= takeSpreadMs) {
            near.push_back(take.delayMs);
        }
    }
    // Sorted already; the median is among them, so something is always left.
    const std::size_t trimmed = near.size() >= 3 ? 1 : 0;
    double sum = 0;
    for (auto index = trimmed; index < near.size() - trimmed; ++index) {
        sum += near[index];
    }
    typical.delayMs = sum / static_cast<double>(near.size() - 2 * trimmed);
    return typical;
}

} // namespace

std::vector<OutputMeasurement> measuredSyncOffsets(const std::vector<OutputTakes>& outputs,
                                                   const SyncOffsets& current) {
    std::vector<std::optional<Arrival>> typical;
    std::optional<double> earliest;
    std::size_t heardCount = 0;
    for (const auto& output : outputs) {
        typical.push_back(typicalTake(output.takes));
        if (typical.back()) {
            ++heardCount;
            earliest =
                std::min(earliest.value_or(typical.back()->delayMs), typical.back()->delayMs);
        }
    }
    std::vector<OutputMeasurement> measured;
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        OutputMeasurement result;
        result.uid = outputs[index].uid;
        const auto kept = current.find(result.uid);
        result.offsetMs = kept == current.end() ? 0 : kept->second;
        if (const auto& take = typical[index]) {
            result.lateByMs = take->delayMs - *earliest;
            result.confidence = take->confidence;
            if (heardCount >= 2) {
                result.offsetMs = syncOffsetFrom(*result.lateByMs);
            }
        }
        measured.push_back(std::move(result));
    }
    return measured;
}

} // namespace echomesh
