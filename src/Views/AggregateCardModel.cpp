/*
 * Prepares what the mix's card shows: its member devices, a one-line summary, the chips and the
 * sync rows. The chips and sync rows both start from aggDevices, so they agree on which members
 * appear and in what order. Nothing is kept between calls.
 */
#include "Views/AggregateCardModel.h"

#include "Runtime/Translation.h"
#include "Views/NumberText.h"

#include <cmath>
#include <cstdio>

namespace echomesh {

// The outer loop runs over the mix, so its order wins over that of `devices`; the break takes the
// first device with a matching UID.
std::vector<AudioDevice> aggDevices(const AggregateState& aggregate,
                                    const std::vector<AudioDevice>& devices) {
    std::vector<AudioDevice> shown;
    for (const auto& uid : aggregate.deviceUIDs) {
        for (const auto& device : devices) {
            if (device.uid == uid) {
                shown.push_back(device);
                break;
            }
        }
    }
    return shown;
}

std::string aggregateDetailLine(std::size_t memberCount, double sampleRate, double latencyMs) {
    // The translation picks its plural form from an int.
    const auto count = static_cast<int>(memberCount);
    const auto rate = kilohertzText(sampleRate);
    // A latency that cannot be read is left out rather than shown as a dash.
    if (latencyMs > 0 && std::isfinite(latencyMs)) {
        char latency[32];
        // Rounds to whole milliseconds: 12.4 reads as 12.
        std::snprintf(latency, sizeof latency, "%.0f", latencyMs);
        return filledIn(translated("AggregateCard", "%n device(s) \u00b7 %1 \u00b7 ~%2\u00a0ms",
                                   nullptr, count),
                        {rate, latency});
    }
    return filledIn(translated("AggregateCard", "%n device(s) \u00b7 %1", nullptr, count), {rate});
}

std::vector<DeviceChipInputs> deviceChips(const AggregateState& aggregate,
                                          const std::vector<AudioDevice>& devices) {
    std::vector<DeviceChipInputs> chips;
    for (auto& device : aggDevices(aggregate, devices)) {
        // Compared before the move below, which may leave device.uid empty.
        const bool isPrimary = device.uid == aggregate.primaryUID;
        chips.push_back({std::move(device), isPrimary});
    }
    return chips;
}

std::vector<SyncRowInputs> syncRows(const AggregateState& aggregate,
                                    const std::vector<AudioDevice>& devices,
                                    const SyncOffsets& offsets) {
    std::vector<SyncRowInputs> rows;
    for (auto& device : aggDevices(aggregate, devices)) {
        const auto offset = offsets.find(device.uid);
        // A member without an entry has no delay set and shows 0.
        const auto offsetMs = offset == offsets.end() ? 0U : offset->second;
        rows.push_back({std::move(device), offsetMs});
    }
    return rows;
}

} // namespace echomesh
