#include "Measurement/SyncMeasurement.h"

#include <algorithm>

namespace echomesh {

namespace {

// The median heard take, when more than `heardShare` of the takes were heard.
std::optional<Arrival> medianTake(const std::vector<std::optional<Arrival>>& takes) {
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
    return heard[(heard.size() - 1) / 2];
}

} // namespace

std::vector<OutputMeasurement> measuredSyncOffsets(const std::vector<OutputTakes>& outputs,
                                                   const SyncOffsets& current) {
    std::vector<std::optional<Arrival>> medians;
    std::optional<double> earliest;
    std::size_t heardCount = 0;
    for (const auto& output : outputs) {
        medians.push_back(medianTake(output.takes));
        if (medians.back()) {
            ++heardCount;
            earliest =
                std::min(earliest.value_or(medians.back()->delayMs), medians.back()->delayMs);
        }
    }
    std::vector<OutputMeasurement> measured;
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        OutputMeasurement result;
        result.uid = outputs[index].uid;
        const auto kept = current.find(result.uid);
        result.offsetMs = kept == current.end() ? 0 : kept->second;
        if (const auto& median = medians[index]) {
            result.lateByMs = median->delayMs - *earliest;
            result.confidence = median->confidence;
            if (heardCount >= 2) {
                result.offsetMs = syncOffsetFrom(*result.lateByMs);
            }
        }
        measured.push_back(std::move(result));
    }
    return measured;
}

} // namespace echomesh
