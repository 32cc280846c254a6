#pragma once

#include "HardwareTypes/AudioHardwareTypes.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace echomesh {

// One audio output device as the audio layer lists it. Records are replaced, never edited;
// two records are the same device exactly when their `id`s are equal.
struct AudioDevice {
    enum class TransportType {
        builtIn,
        bluetooth,
        bluetoothLE,
        usb,
        thunderbolt,
        pci,
        firewire,
        hdmi,
        displayPort,
        airPlay,
        virtual_,
        aggregate,
        unknown,
    };

    // The display groups, in the order the panel shows them.
    enum class Group { builtIn, wireless, wired };

    AudioObjectID id = kAudioObjectUnknown;
    std::string uid;
    std::string name;
    TransportType transportType = TransportType::unknown;
    double nominalSampleRate = 0;
    std::optional<float> batteryLevel;
    // The Bluetooth device it plays on ("AA:BB:CC:DD:EE:FF"); empty for none.
    std::string bluetoothAddress;

    std::string_view transportLabel() const;
    Group group() const;

    friend bool operator==(const AudioDevice& lhs, const AudioDevice& rhs) {
        return lhs.id == rhs.id;
    }
};

using TransportType = AudioDevice::TransportType;
using Group = AudioDevice::Group;

inline constexpr std::array<TransportType, 13> allTransportTypes = {
    TransportType::builtIn,  TransportType::bluetooth,   TransportType::bluetoothLE,
    TransportType::usb,      TransportType::thunderbolt, TransportType::pci,
    TransportType::firewire, TransportType::hdmi,        TransportType::displayPort,
    TransportType::airPlay,  TransportType::virtual_,    TransportType::aggregate,
    TransportType::unknown,
};

// The hardware's transport code for each case; `unknown` has none of its own and gives 0, the
// value a failed read leaves.
FourCharCode transportCode(TransportType type);
// Any code outside the table, 0 included, is `unknown`.
TransportType transportTypeFromCode(FourCharCode code);
std::string_view transportLabel(TransportType type);
Group groupOf(TransportType type);

// Group's cases in display order, and their raw values (the section titles).
inline constexpr std::array<Group, 3> allGroupCases = {Group::builtIn, Group::wireless,
                                                       Group::wired};
std::string_view rawValue(Group group);

} // namespace echomesh

template <>
struct std::hash<echomesh::AudioDevice> {
    std::size_t operator()(const echomesh::AudioDevice& device) const noexcept {
        return std::hash<echomesh::AudioObjectID>{}(device.id);
    }
};
