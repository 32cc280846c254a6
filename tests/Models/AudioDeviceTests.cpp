/*
 * Checks the transport table in both directions, the panel group derived from each transport, and
 * the identity of a device. The table tests walk allTransportTypes, so a type added there is
 * covered without a new case. Devices are built in memory, so no audio hardware is needed.
 */
#include "Models/AudioDevice.h"

#include <set>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

namespace echomesh {
namespace {

AudioDevice deviceWith(TransportType type) {
    return AudioDevice{7, "uid", "name", type, 48000, std::nullopt, {}};
}

TEST(TransportType, EveryKnownTypeReadsBackFromItsOwnCode) {
    std::set<FourCharCode> codes;
    for (const auto type : allTransportTypes) {
        // unknown has no code of its own to read back; the next test covers it.
        if (type == TransportType::unknown) {
            continue;
        }
        SCOPED_TRACE(transportLabel(type));
        EXPECT_EQ(transportTypeFromCode(transportCode(type)), type);
        // insert reports false in second when the code is already in the set, which exposes two
        // types with one code.
        EXPECT_TRUE(codes.insert(transportCode(type)).second) << "a code shared by two types";
        EXPECT_FALSE(deviceWith(type).transportLabel().empty());
    }
}

TEST(TransportType, CodesOutsideTheTableAreUnknownAndWired) {
    // Codes are compared exactly, case included: "USB " is not the "usb " of the table. Zero and
    // all bits set are the two extremes.
    for (const FourCharCode code :
         {FourCharCode{0}, fourCharCode("xxxx"), fourCharCode("USB "), ~0U}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(transportTypeFromCode(code), TransportType::unknown);
    }
    const auto device = deviceWith(TransportType::unknown);
    EXPECT_EQ(device.transportLabel(), "Unknown");
    EXPECT_EQ(device.group(), Group::wired);
    EXPECT_EQ(transportCode(TransportType::unknown), 0U);
}

// The panel's sections: what is carried or streamed is wireless, the computer's own output is
// built in, and every cable, card and virtual output is wired.
TEST(Group, SectionsFollowHowTheOutputIsReached) {
    for (const auto type : allTransportTypes) {
        SCOPED_TRACE(transportLabel(type));
        // Types not named here are expected to be wired, so a new wireless transport must be added
        // to this condition as well as to the code under test.
        const bool wireless = type == TransportType::bluetooth ||
                              type == TransportType::bluetoothLE || type == TransportType::airPlay;
        const auto expected = type == TransportType::builtIn ? Group::builtIn
                              : wireless                     ? Group::wireless
                                                             : Group::wired;
        EXPECT_EQ(deviceWith(type).group(), expected);
    }
}

TEST(AudioDevice, EqualityAndHashFollowTheIDAlone) {
    const AudioDevice speakers{5, "a", "Speakers", TransportType::builtIn, 48000, std::nullopt, {}};
    // Differs from speakers in every field but the ID, while sameUIDOtherID differs in the ID
    // alone.
    const AudioDevice renamed{5, "b", "Other name", TransportType::usb, 96000, 40.0F, "AA"};
    const AudioDevice sameUIDOtherID{6,     "a",          "Speakers", TransportType::builtIn,
                                     48000, std::nullopt, {}};

    EXPECT_EQ(speakers, renamed);
    EXPECT_EQ(std::hash<AudioDevice>{}(speakers), std::hash<AudioDevice>{}(renamed));
    EXPECT_NE(speakers, sameUIDOtherID);

    // Three go in and two remain: renamed has the ID 5 of speakers and is dropped as a duplicate,
    // while ID 6 stays.
    const std::unordered_set<AudioDevice> devices{speakers, renamed, sameUIDOtherID};
    EXPECT_EQ(devices.size(), 2U);
}

} // namespace
} // namespace echomesh
