#include "Views/AggregateCardModel.h"

#include "Views/NumberText.h"

#include <cmath>
#include <cstdio>

namespace echomesh {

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

std::string formattedRate(double sampleRate) {
    return kilohertzText(sampleRate);
}

std::string aggregateDetailLine(std::size_t memberCount, double sampleRate, double latencyMs) {
    std::string latency = noNumber;
    if (latencyMs > 0 && std::isfinite(latencyMs)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", latencyMs);
        latency = text;
    }
    return std::to_string(memberCount) + " devices \u00b7 " + formattedRate(sampleRate) +
           " \u00b7 ~" + latency + " ms";
}

std::vector<DeviceChipInputs> deviceChips(const AggregateState& aggregate,
                                          const std::vector<AudioDevice>& devices) {
    std::vector<DeviceChipInputs> chips;
    for (auto& device : aggDevices(aggregate, devices)) {
        const bool isPrimary = device.uid == aggregate.primaryUID;
        chips.push_back({std::move(device), isPrimary});
    }
    return chips;
}

} // namespace echomesh
