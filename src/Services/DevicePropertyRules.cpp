/*
 * Holds the rules for device property addresses, answers reads of the system object, and finds
 * what differs between two readings of a device. Two selector tables serve both the address check
 * and the comparison, so a selector added to either is accepted and compared at once. Volume and
 * streams have their own branches in the check; volume also has its own loop in the comparison,
 * while streams are not compared. Nothing is kept between calls.
 */
#include "Services/DevicePropertyRules.h"

#include <utility>

namespace echomesh {

namespace {

// The most channels a device has; volume elements beyond it are never looked at.
constexpr AudioObjectPropertyElement lastVolumeElement = 32;

// Accepted on the global scope, element 0 only. This table is searched first, so a selector put in
// both tables would be refused on the output scope.
constexpr AudioObjectPropertySelector globalSelectors[] = {kAudioObjectPropertyName,
                                                           kAudioDevicePropertyDeviceUID,
                                                           kAudioDevicePropertyTransportType,
                                                           kAudioDevicePropertyNominalSampleRate,
                                                           kAudioDevicePropertyBluetoothAddress,
                                                           kAudioDevicePropertyBatteryLevel};
constexpr AudioObjectPropertySelector outputSelectors[] = {
    kAudioDevicePropertyLatency, kAudioDevicePropertySafetyOffset,
    kAudioDevicePropertyBufferFrameSize, kAudioDevicePropertyBufferFrameSizeRange,
    kAudioDevicePropertyMute};

template <std::size_t N>
constexpr bool contains(const AudioObjectPropertySelector (&selectors)[N],
                        AudioObjectPropertySelector selector) {
    for (const auto candidate : selectors) {
        if (candidate == selector) {
            return true;
        }
    }
    return false;
}

struct Answer {
    OSStatus status = noErr;
    AudioPropertyValue value;

    // A value counts only when the read succeeded: two failures with the same status are equal
    // whatever their values hold, while two different failure statuses are unequal.
    bool operator==(const Answer& other) const {
        return status == other.status && (status != noErr || value == other.value);
    }
};

Answer ask(const DevicePropertyReader& reader, const AudioObjectPropertyAddress& address) {
    Answer answer;
    answer.status = reader(address, answer.value);
    return answer;
}

} // namespace

OSStatus devicePropertyAddressStatus(const AudioObjectPropertyAddress& address) {
    const auto selector = address.mSelector;
    const auto scope = address.mScope;
    const bool main = address.mElement == kAudioObjectPropertyElementMain;
    bool allowed = false;
    if (contains(globalSelectors, selector)) {
        allowed = scope == kAudioObjectPropertyScopeGlobal && main;
    } else if (contains(outputSelectors, selector)) {
        allowed = scope == kAudioObjectPropertyScopeOutput && main;
    } else if (selector == kAudioDevicePropertyVolumeScalar) {
        // Any element number passes, because which channels exist depends on the device.
        allowed = scope == kAudioObjectPropertyScopeOutput;
    } else if (selector == kAudioDevicePropertyStreams) {
        allowed = main && (scope == kAudioObjectPropertyScopeGlobal ||
                           scope == kAudioObjectPropertyScopeOutput ||
                           scope == kAudioObjectPropertyScopeInput);
    }
    return allowed ? noErr : kAudioHardwareUnknownPropertyError;
}

OSStatus readSystemProperty(const AudioObjectPropertyAddress& address,
                            const SystemProperties& system, AudioPropertyValue& outValue) {
    if (address == kAudioHardwareDevicesAddress) {
        outValue = system.devices;
    } else if (address == kAudioHardwareDefaultOutputDeviceAddress) {
        outValue = std::uint32_t{system.defaultOutput};
    } else if (address == kAudioHardwareServerSessionAddress) {
        outValue = system.serverSession;
    } else {
        // outValue is left as it was for an address that matches none of the three.
        return kAudioHardwareUnknownPropertyError;
    }
    return noErr;
}

// The result lists global properties first, then output ones, then volume elements in ascending
// order.
std::vector<AudioObjectPropertyAddress> changedDeviceProperties(const DevicePropertyReader& before,
                                                                const DevicePropertyReader& after) {
    std::vector<AudioObjectPropertyAddress> changed;
    const auto compare = [&](const AudioObjectPropertyAddress& address) {
        const auto old = ask(before, address);
        const auto now = ask(after, address);
        if (!(old == now)) {
            changed.push_back(address);
        }
        // Tells whether either side has the property, not whether it changed; the volume loop uses
        // this to find its end.
        return old.status == noErr || now.status == noErr;
    };
    for (const auto selector : globalSelectors) {
        compare(globalAddress(selector));
    }
    for (const auto selector : outputSelectors) {
        compare(outputAddress(selector));
    }
    // With 2 channels before and 4 after, elements 3 and 4 are reported as changed and the loop
    // ends at 5, where neither side answers. A missing element 0 does not end it, since a device
    // may have channel volumes without a main one.
    for (AudioObjectPropertyElement element = 0; element <= lastVolumeElement; ++element) {
        // Channels are numbered without gaps: past the last one on both sides there is no more.
        if (!compare(outputAddress(kAudioDevicePropertyVolumeScalar, element)) && element > 0) {
            break;
        }
    }
    return changed;
}

} // namespace echomesh
