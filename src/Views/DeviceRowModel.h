#pragma once

#include "Models/AudioDevice.h"
#include "Runtime/Translation.h"
#include "Views/Color.h"

#include <optional>
#include <string>
#include <string_view>

namespace echomesh {

// What one device row is given, as the main panel derives it.
struct DeviceRowInputs {
    AudioDevice device;
    bool selected = false;
    bool disabled = false;
    bool isDefault = false;
    bool isInMix = false;
    // What the device plays at now, as the sound server says; the stored volume where the
    // server's cannot be read.
    float volume = 1.0F;
    bool muted = false;
    bool supportsVolume = false;

    friend bool operator==(const DeviceRowInputs& lhs, const DeviceRowInputs& rhs) {
        return lhs.device == rhs.device && lhs.device.uid == rhs.device.uid &&
               lhs.device.name == rhs.device.name &&
               lhs.device.transportType == rhs.device.transportType &&
               lhs.device.nominalSampleRate == rhs.device.nominalSampleRate &&
               lhs.device.batteryLevel == rhs.device.batteryLevel && lhs.selected == rhs.selected &&
               lhs.disabled == rhs.disabled && lhs.isDefault == rhs.isDefault &&
               lhs.isInMix == rhs.isInMix && lhs.volume == rhs.volume && lhs.muted == rhs.muted &&
               lhs.supportsVolume == rhs.supportsVolume;
    }
};

// The capsule label beside a device's name.
struct PillView {
    const char* label;

    // In the user's language, upper-case as written.
    std::string shownLabel() const;
};

inline constexpr PillView defaultPill{ECHOMESH_TRANSLATABLE("DeviceRow", "DEFAULT")};
inline constexpr PillView inMixPill{ECHOMESH_TRANSLATABLE("DeviceRow", "IN MIX")};

// "In Mix" before "Default"; at most one pill.
std::optional<PillView> pillFor(const DeviceRowInputs& row);

// Selected, in the mix or the default output: the icon circle is blue.
bool isHighlighted(const DeviceRowInputs& row);

// The transport's name as the detail line shows it, in the user's language.
std::string transportText(TransportType type);
// A device's detail line: its transport's name, or "Snapcast" for a speaker in another room.
std::string transportText(const AudioDevice& device);

// The rate text of the detail line; none for a rate that is not above 0.
std::optional<std::string> formattedSampleRate(double nominalSampleRate);

struct BatteryText {
    std::string text;
    bool low = false; // orange
};
// "85%" for 85.9, orange below 20; the em dash for a level that is not a finite number.
std::optional<BatteryText> batteryText(std::optional<float> level);

// The volume line shows while the device plays in the mix and its volume can be set.
bool showsVolumeLine(const DeviceRowInputs& row);
// Crossed out when silent: muted, or under 1 %.
std::string_view speakerSymbol(float localVolume, bool muted = false);

inline constexpr double disabledCheckboxOpacity = 0.45;
inline constexpr double rowMinimumHeight = 46;

} // namespace echomesh
