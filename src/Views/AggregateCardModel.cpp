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
    auto line = countText(memberCount, "device") + " \u00b7 " + formattedRate(sampleRate);
    // A latency that cannot be read is left out rather than shown as a dash.
    if (latencyMs > 0 && std::isfinite(latencyMs)) {
        char text[64];
        std::snprintf(text, sizeof text, " \u00b7 ~%.0f\u00a0ms", latencyMs);
        line += text;
    }
    return line;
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
