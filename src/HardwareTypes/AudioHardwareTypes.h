#pragma once

// The vocabulary of the audio hardware layer: object IDs, property addresses, four-character
// codes, statuses and typed property values. Every four-character constant lives here.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace echomesh {

using AudioObjectID = std::uint32_t;
using OSStatus = std::int32_t;
using FourCharCode = std::uint32_t;

// A big-endian four-character constant such as 'dev#'.
constexpr FourCharCode fourCharCode(const char (&code)[5]) {
    return (static_cast<FourCharCode>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<FourCharCode>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<FourCharCode>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<FourCharCode>(static_cast<unsigned char>(code[3]));
}

// The code as its four characters when they are all printable, otherwise as a decimal number.
std::string fourCharCodeText(FourCharCode code);

inline constexpr AudioObjectID kAudioObjectUnknown = 0;
inline constexpr AudioObjectID kAudioObjectSystemObject = 1;

using AudioObjectPropertySelector = FourCharCode;
using AudioObjectPropertyScope = FourCharCode;
using AudioObjectPropertyElement = std::uint32_t;

inline constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeGlobal = fourCharCode("glob");
inline constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeOutput = fourCharCode("outp");
inline constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeInput = fourCharCode("inpt");
inline constexpr AudioObjectPropertyElement kAudioObjectPropertyElementMain = 0;

// A listener registered with a wildcard hears every selector, scope or element in its place.
inline constexpr AudioObjectPropertySelector kAudioObjectPropertySelectorWildcard =
    fourCharCode("****");
inline constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeWildcard = fourCharCode("****");
inline constexpr AudioObjectPropertyElement kAudioObjectPropertyElementWildcard = 0xFFFFFFFF;

struct AudioObjectPropertyAddress {
    AudioObjectPropertySelector mSelector = 0;
    AudioObjectPropertyScope mScope = kAudioObjectPropertyScopeGlobal;
    AudioObjectPropertyElement mElement = kAudioObjectPropertyElementMain;

    friend bool operator==(const AudioObjectPropertyAddress&,
                           const AudioObjectPropertyAddress&) = default;
    friend auto operator<=>(const AudioObjectPropertyAddress&,
                            const AudioObjectPropertyAddress&) = default;
};

constexpr AudioObjectPropertyAddress globalAddress(AudioObjectPropertySelector selector) {
    return {selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
}

constexpr AudioObjectPropertyAddress outputAddress(AudioObjectPropertySelector selector,
                                                   AudioObjectPropertyElement element = 0) {
    return {selector, kAudioObjectPropertyScopeOutput, element};
}

// Whether a listener registered for `registered` hears a change of `changed`.
bool addressMatches(const AudioObjectPropertyAddress& registered,
                    const AudioObjectPropertyAddress& changed);

// "dev#/glob/0"
std::string addressText(const AudioObjectPropertyAddress& address);

// Selectors.
inline constexpr AudioObjectPropertySelector kAudioHardwarePropertyDevices = fourCharCode("dev#");
inline constexpr AudioObjectPropertySelector kAudioHardwarePropertyDefaultOutputDevice =
    fourCharCode("dOut");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyStreams = fourCharCode("stm#");
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyName = fourCharCode("lnam");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceUID = fourCharCode("uid ");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyTransportType =
    fourCharCode("tran");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyNominalSampleRate =
    fourCharCode("nsrt");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyBufferFrameSizeRange =
    fourCharCode("fsz#");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyBufferFrameSize =
    fourCharCode("fsiz");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyLatency = fourCharCode("ltnc");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertySafetyOffset =
    fourCharCode("saft");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyVolumeScalar =
    fourCharCode("volm");
// Whether the output is muted: 1 or 0, on the output scope, element 0.
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyMute = fourCharCode("mute");
// The Bluetooth device an output plays on, as BlueZ writes its address ("AA:BB:CC:DD:EE:FF"),
// and the battery level the sound server knows for it, as a 32-bit float from 0 to 100: both
// on the global scope, where the device has them.
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyBluetoothAddress =
    fourCharCode("btad");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyBatteryLevel =
    fourCharCode("batt");

// The system object's connection to the sound server: 0 while the server cannot be reached,
// otherwise the number of the current connection, which changes whenever the server was lost
// and found again (a restart). A hardware without a server is always in session 1.
inline constexpr AudioObjectPropertySelector kAudioHardwarePropertyServerSession =
    fourCharCode("sess");

// The system object's device list, default output and server session.
inline constexpr AudioObjectPropertyAddress kAudioHardwareDevicesAddress{
    kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal,
    kAudioObjectPropertyElementMain};
inline constexpr AudioObjectPropertyAddress kAudioHardwareDefaultOutputDeviceAddress{
    kAudioHardwarePropertyDefaultOutputDevice, kAudioObjectPropertyScopeGlobal,
    kAudioObjectPropertyElementMain};
inline constexpr AudioObjectPropertyAddress kAudioHardwareServerSessionAddress{
    kAudioHardwarePropertyServerSession, kAudioObjectPropertyScopeGlobal,
    kAudioObjectPropertyElementMain};

// Transport types.
inline constexpr FourCharCode kAudioDeviceTransportTypeBuiltIn = fourCharCode("bltn");
inline constexpr FourCharCode kAudioDeviceTransportTypeBluetooth = fourCharCode("blue");
inline constexpr FourCharCode kAudioDeviceTransportTypeBluetoothLE = fourCharCode("blea");
inline constexpr FourCharCode kAudioDeviceTransportTypeUSB = fourCharCode("usb ");
inline constexpr FourCharCode kAudioDeviceTransportTypeThunderbolt = fourCharCode("thun");
inline constexpr FourCharCode kAudioDeviceTransportTypePCI = fourCharCode("pci ");
inline constexpr FourCharCode kAudioDeviceTransportTypeFireWire = fourCharCode("1394");
inline constexpr FourCharCode kAudioDeviceTransportTypeHDMI = fourCharCode("hdmi");
inline constexpr FourCharCode kAudioDeviceTransportTypeDisplayPort = fourCharCode("dprt");
inline constexpr FourCharCode kAudioDeviceTransportTypeAirPlay = fourCharCode("airp");
inline constexpr FourCharCode kAudioDeviceTransportTypeVirtual = fourCharCode("virt");
inline constexpr FourCharCode kAudioDeviceTransportTypeAggregate = fourCharCode("grup");

// Statuses.
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus kAudio_ParamError = -50;
inline constexpr OSStatus kAudioHardwareNotRunningError =
    static_cast<OSStatus>(fourCharCode("stop"));
inline constexpr OSStatus kAudioHardwareUnspecifiedError =
    static_cast<OSStatus>(fourCharCode("what"));
inline constexpr OSStatus kAudioHardwareUnknownPropertyError =
    static_cast<OSStatus>(fourCharCode("who?"));
inline constexpr OSStatus kAudioHardwareBadPropertySizeError =
    static_cast<OSStatus>(fourCharCode("!siz"));
inline constexpr OSStatus kAudioHardwareIllegalOperationError =
    static_cast<OSStatus>(fourCharCode("nope"));
inline constexpr OSStatus kAudioHardwareBadObjectError =
    static_cast<OSStatus>(fourCharCode("!obj"));
inline constexpr OSStatus kAudioHardwareBadDeviceError =
    static_cast<OSStatus>(fourCharCode("!dev"));
inline constexpr OSStatus kAudioHardwareUnsupportedOperationError =
    static_cast<OSStatus>(fourCharCode("unop"));

// Keys of the aggregate device description.
inline constexpr std::string_view kAudioAggregateDeviceNameKey = "name";
inline constexpr std::string_view kAudioAggregateDeviceUIDKey = "uid";
inline constexpr std::string_view kAudioAggregateDeviceSubDeviceListKey = "subdevices";
inline constexpr std::string_view kAudioAggregateDeviceIsStackedKey = "stacked";
inline constexpr std::string_view kAudioAggregateDeviceMasterSubDeviceKey = "master";
inline constexpr std::string_view kAudioSubDeviceUIDKey = "uid";
// How much later than the others a member sounds, in whole ms from 0 to 5000: the device makes
// the other members wait by that much. Given only where it is not 0.
inline constexpr std::string_view kAudioSubDeviceSyncOffsetKey = "sync-offset-ms";

// Two 64-bit floats, as the buffer-frame-size range is reported.
struct AudioValueRange {
    double mMinimum = 0;
    double mMaximum = 0;

    friend bool operator==(const AudioValueRange&, const AudioValueRange&) = default;
};

// A typed property value. std::monostate is "no value", as a property that holds no string.
using AudioPropertyValue = std::variant<std::monostate, std::uint32_t, float, double, std::string,
                                        std::vector<AudioObjectID>, AudioValueRange>;

// "42", "0.5", "\"text\"", "[1, 2]", "{14, 4096}", "none"
std::string propertyValueText(const AudioPropertyValue& value);

// The size in bytes that the hardware reports for a value: IDs and counts take four bytes each,
// strings a pointer.
std::uint32_t propertyValueByteSize(const AudioPropertyValue& value);

// A written volume scalar: a finite 32-bit float, stored clamped to 0...1. Gives noErr with the
// scalar, or the status that refuses the value.
OSStatus volumeScalarFrom(const AudioPropertyValue& value, float& outScalar);

// A small property-list dictionary, as the aggregate device description is handed over.
struct AudioDictionary;
using AudioDictionaryValue = std::variant<std::string, std::int64_t, std::vector<AudioDictionary>>;
struct AudioDictionary {
    std::map<std::string, AudioDictionaryValue, std::less<>> entries;

    const AudioDictionaryValue* find(std::string_view key) const;
    const std::string* string(std::string_view key) const;

    friend bool operator==(const AudioDictionary&, const AudioDictionary&) = default;
};

} // namespace echomesh
