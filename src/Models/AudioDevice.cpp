/*
 * Keeps what is fixed about each transport (code, label, display group) in one table, so that the
 * lookups cannot disagree with one another. Going from a case to its row is a direct index by the
 * enum's value, which a compile-time check makes valid; going from a code to a case is a scan.
 * AudioDevice's own methods pass their transportType to the free functions.
 */
#include "Models/AudioDevice.h"

namespace echomesh {

namespace {

struct TransportRow {
    TransportType type;
    FourCharCode code;
    std::string_view label;
    Group group;
};

constexpr std::array<TransportRow, 13> transportTable = {{
    {TransportType::builtIn, kAudioDeviceTransportTypeBuiltIn, "Built-in", Group::builtIn},
    {TransportType::bluetooth, kAudioDeviceTransportTypeBluetooth, "Bluetooth", Group::wireless},
    {TransportType::bluetoothLE, kAudioDeviceTransportTypeBluetoothLE, "Bluetooth LE",
     Group::wireless},
    {TransportType::usb, kAudioDeviceTransportTypeUSB, "USB", Group::wired},
    {TransportType::thunderbolt, kAudioDeviceTransportTypeThunderbolt, "Thunderbolt", Group::wired},
    {TransportType::pci, kAudioDeviceTransportTypePCI, "PCI", Group::wired},
    {TransportType::firewire, kAudioDeviceTransportTypeFireWire, "FireWire", Group::wired},
    {TransportType::hdmi, kAudioDeviceTransportTypeHDMI, "HDMI", Group::wired},
    {TransportType::displayPort, kAudioDeviceTransportTypeDisplayPort, "DisplayPort", Group::wired},
    {TransportType::airPlay, kAudioDeviceTransportTypeAirPlay, "AirPlay 2", Group::wireless},
    {TransportType::virtual_, kAudioDeviceTransportTypeVirtual, "Virtual", Group::wired},
    {TransportType::aggregate, kAudioDeviceTransportTypeAggregate, "Aggregate", Group::wired},
    {TransportType::unknown, 0, "Unknown", Group::wired},
}};

// rowOf() indexes by the enum's value, so rows must stand in the enum's order: usb is case 3 and
// must be row 3. Swapping two rows, or leaving one out before the end, stops the build. The loop
// covers the table's rows, so a case added after `unknown` needs its row as well, or at() throws.
constexpr bool tableFollowsTheCases() {
    for (std::size_t index = 0; index < transportTable.size(); ++index) {
        if (static_cast<std::size_t>(transportTable[index].type) != index) {
            return false;
        }
    }
    return true;
}
static_assert(tableFollowsTheCases());

const TransportRow& rowOf(TransportType type) {
    return transportTable.at(static_cast<std::size_t>(type));
}

} // namespace

std::string_view AudioDevice::transportLabel() const {
    return echomesh::transportLabel(transportType);
}

Group AudioDevice::group() const {
    return groupOf(transportType);
}

FourCharCode transportCode(TransportType type) {
    return rowOf(type).code;
}

// Codes are no indexes, hence the scan; a code that no row claims falls through to `unknown`.
TransportType transportTypeFromCode(FourCharCode code) {
    for (const auto& row : transportTable) {
        if (row.code == code && row.type != TransportType::unknown) {
            return row.type;
        }
    }
    return TransportType::unknown;
}

std::string_view transportLabel(TransportType type) {
    return rowOf(type).label;
}

Group groupOf(TransportType type) {
    return rowOf(type).group;
}

std::string_view rawValue(Group group) {
    switch (group) {
    case Group::builtIn:
        return "Built-In";
    case Group::wireless:
        return "Wireless";
    case Group::wired:
        return "Wired";
    }
    // Reached only by a value outside the three cases. With no default above, a compiler can warn
    // of a case left out.
    return {};
}

} // namespace echomesh
