/*
 * Turns the inputs of one device row into what it shows: pill, highlight, transport name, sample
 * rate, battery level and speaker symbol. The functions keep no state between calls, so a row can
 * be worked out again whenever its inputs change. Number formatting is left to the NumberText
 * helpers, and an empty optional means that the row has nothing to show there.
 */
#include "Views/DeviceRowModel.h"

#include "Models/SnapcastPlayer.h"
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

std::string transportText(const AudioDevice& device) {
    // The uid decides before the transport type, so a Snapcast player shows "Snapcast" whatever
    // its transportType says.
    return isSnapcastPlayer(device.uid) ? translated("DeviceRow", "Snapcast")
                                        : transportText(device.transportType);
}

std::string transportText(TransportType type) {
    switch (type) {
    case TransportType::builtIn:
        return translated("DeviceRow", "Built-in");
    case TransportType::bluetooth:
        return translated("DeviceRow", "Bluetooth");
    case TransportType::bluetoothLE:
        return translated("DeviceRow", "Bluetooth LE");
    case TransportType::usb:
        return translated("DeviceRow", "USB");
    case TransportType::thunderbolt:
        return translated("DeviceRow", "Thunderbolt");
    case TransportType::pci:
        return translated("DeviceRow", "PCI");
    case TransportType::firewire:
        return translated("DeviceRow", "FireWire");
    case TransportType::hdmi:
        return translated("DeviceRow", "HDMI");
    case TransportType::displayPort:
        return translated("DeviceRow", "DisplayPort");
    case TransportType::airPlay:
        return translated("DeviceRow", "AirPlay 2");
    case TransportType::virtual_:
        return translated("DeviceRow", "Virtual");
    case TransportType::aggregate:
        return translated("DeviceRow", "Aggregate");
    // Falls to the return after the switch, which also catches a value outside the enumeration.
    // Without a default label, a compiler can warn when a new enumerator is not handled.
    case TransportType::unknown:
        break;
    }
    return translated("DeviceRow", "Unknown");
}

std::optional<std::string> formattedSampleRate(double nominalSampleRate) {
    // Written as a negation so that NaN, which fails every ordered comparison, is turned away as
    // well.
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
    // Low is judged on the level before truncation: 19.9 shows 19% and is low, 20.0 is not.
    return BatteryText{percentSign(*number), *level < 20};
}

bool showsVolumeLine(const DeviceRowInputs& row) {
    return row.isInMix && row.supportsVolume;
}

std::string_view speakerSymbol(float localVolume, bool muted) {
    // The limit lies where percentText leaves 0%: 0.009 reads 0% and is crossed out, 0.01 reads 1%
    // and is not.
    return muted || localVolume < 0.01F ? "speaker.slash" : "speaker.fill";
}

} // namespace echomesh
