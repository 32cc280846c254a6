#include "Models/AudioDevice.h"

#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

namespace echomesh {
namespace {

struct TransportRow {
    TransportType type;
    const char* code;
    const char* label;
    Group group;
};

constexpr TransportRow transportRows[] = {
    {TransportType::builtIn, "bltn", "Built-in", Group::builtIn},
    {TransportType::bluetooth, "blue", "Bluetooth", Group::wireless},
    {TransportType::bluetoothLE, "blea", "Bluetooth LE", Group::wireless},
    {TransportType::usb, "usb ", "USB", Group::wired},
    {TransportType::thunderbolt, "thun", "Thunderbolt", Group::wired},
    {TransportType::pci, "pci ", "PCI", Group::wired},
    {TransportType::firewire, "1394", "FireWire", Group::wired},
    {TransportType::hdmi, "hdmi", "HDMI", Group::wired},
    {TransportType::displayPort, "dprt", "DisplayPort", Group::wired},
    {TransportType::airPlay, "airp", "AirPlay 2", Group::wireless},
    {TransportType::virtual_, "virt", "Virtual", Group::wired},
    {TransportType::aggregate, "grup", "Aggregate", Group::wired},
};

FourCharCode codeOf(const char* text) {
    return (FourCharCode{static_cast<unsigned char>(text[0])} << 24) |
           (FourCharCode{static_cast<unsigned char>(text[1])} << 16) |
           (FourCharCode{static_cast<unsigned char>(text[2])} << 8) |
           FourCharCode{static_cast<unsigned char>(text[3])};
}

AudioDevice deviceWith(TransportType type) {
    return AudioDevice{7, "uid", "name", type, 48000, std::nullopt};
}

TEST(TransportType, EveryCaseMapsItsCodeLabelAndGroup) {
    for (const auto& row : transportRows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(transportCode(row.type), codeOf(row.code));
        EXPECT_EQ(transportTypeFromCode(codeOf(row.code)), row.type);
        const auto device = deviceWith(row.type);
        EXPECT_EQ(device.transportLabel(), row.label);
        EXPECT_EQ(device.group(), row.group);
    }
}

TEST(TransportType, ThirteenCasesInDeclaredOrder) {
    ASSERT_EQ(std::size(allTransportTypes), 13U);
    for (std::size_t index = 0; index < std::size(transportRows); ++index) {
        EXPECT_EQ(allTransportTypes[index], transportRows[index].type);
    }
    EXPECT_EQ(allTransportTypes.back(), TransportType::unknown);
}

TEST(TransportType, CodesOutsideTheTableAreUnknownAndWired) {
    for (const FourCharCode code : {FourCharCode{0}, codeOf("xxxx"), codeOf("USB "), ~0U}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(transportTypeFromCode(code), TransportType::unknown);
    }
    const auto device = deviceWith(TransportType::unknown);
    EXPECT_EQ(device.transportLabel(), "Unknown");
    EXPECT_EQ(device.group(), Group::wired);
    EXPECT_EQ(transportCode(TransportType::unknown), 0U);
}

TEST(Group, RawValuesAndLookupAreExact) {
    EXPECT_EQ(rawValue(Group::builtIn), "Built-In");
    EXPECT_EQ(rawValue(Group::wireless), "Wireless");
    EXPECT_EQ(rawValue(Group::wired), "Wired");
    EXPECT_EQ(groupFromRawValue("Built-In"), Group::builtIn);
    EXPECT_EQ(groupFromRawValue("Wireless"), Group::wireless);
    EXPECT_EQ(groupFromRawValue("Wired"), Group::wired);
    for (const char* text : {"Built-in", "wired", "", "Wired ", "Virtual"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(groupFromRawValue(text), std::nullopt);
    }
}

TEST(Group, AllCasesInDisplayOrder) {
    EXPECT_EQ(allGroupCases, (std::array{Group::builtIn, Group::wireless, Group::wired}));
}

TEST(AudioDevice, EqualityAndHashFollowTheIDAlone) {
    const AudioDevice speakers{5, "a", "Speakers", TransportType::builtIn, 48000, std::nullopt};
    const AudioDevice renamed{5, "b", "Other name", TransportType::usb, 96000, 40.0F};
    const AudioDevice sameUIDOtherID{6,     "a",         "Speakers", TransportType::builtIn,
                                     48000, std::nullopt};

    EXPECT_EQ(speakers, renamed);
    EXPECT_EQ(std::hash<AudioDevice>{}(speakers), std::hash<AudioDevice>{}(renamed));
    EXPECT_NE(speakers, sameUIDOtherID);

    const std::unordered_set<AudioDevice> devices{speakers, renamed, sameUIDOtherID};
    EXPECT_EQ(devices.size(), 2U);
}

} // namespace
} // namespace echomesh
