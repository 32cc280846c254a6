#include "Views/DeviceRowModel.h"

#include "Views/NumberText.h"

#include <cmath>

namespace echomesh {

std::string PillView::shownLabel() const {
    return translated("DeviceRow", label);
}

std::optional<PillView> pillFor(const DeviceRowInputs& row) {
    if (row.isInMix) {
        return inMixPill;
    }
    if (row.isDefault) {
        return defaultPill;
    }
    return std::nullopt;
}

bool isHighlighted(const DeviceRowInputs& row) {
    return row.selected || row.isInMix || row.isDefault;
}

std::optional<std::string> formattedSampleRate(double nominalSampleRate) {
    if (!(nominalSampleRate > 0)) {
        return std::nullopt;
    }
    return kilohertzText(nominalSampleRate);
}

std::optional<BatteryText> batteryText(std::optional<float> level) {
    if (!level) {
        return std::nullopt;
    }
    const auto number = truncatedInteger(static_cast<double>(*level));
    if (!number) {
        return BatteryText{noNumber, false};
    }
    return BatteryText{filledIn(translated("Units", "%1%"), {*number}), *level < 20};
}

bool showsVolumeLine(const DeviceRowInputs& row) {
    return row.isInMix && row.supportsVolume;
}

std::string_view speakerSymbol(float localVolume) {
    return localVolume < 0.01F ? "speaker.slash" : "speaker.fill";
}

} // namespace echomesh
