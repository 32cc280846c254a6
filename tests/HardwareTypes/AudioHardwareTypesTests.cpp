/*
 * Checks the conversion of four-character codes and property addresses to text, and the byte size
 * computed for each kind of property value.
 */
#include "HardwareTypes/AudioHardwareTypes.h"

#include <gtest/gtest.h>

namespace echomesh {
namespace {

TEST(FourCharCode, IsBigEndianAndPrintsBack) {
    // The first character takes the highest byte: d, e, v, # are 0x64, 0x65, 0x76, 0x23.
    static_assert(fourCharCode("dev#") == 0x64657623U);
    EXPECT_EQ(fourCharCodeText(fourCharCode("usb ")), "usb ");
    EXPECT_EQ(fourCharCodeText(fourCharCode("who?")), "who?");
    EXPECT_EQ(fourCharCodeText(0), "0");
    EXPECT_EQ(addressText({kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput, 2}),
              "volm/outp/2");
}

TEST(AudioPropertyValue, ByteSizesMatchTheHardwareBuffers) {
    EXPECT_EQ(propertyValueByteSize(std::vector<AudioObjectID>{1, 2, 3}), 12U);
    EXPECT_EQ(propertyValueByteSize(std::vector<AudioObjectID>{}), 0U);
    EXPECT_EQ(propertyValueByteSize(std::uint32_t{4}), 4U);
    EXPECT_EQ(propertyValueByteSize(0.5F), 4U);
    EXPECT_EQ(propertyValueByteSize(48000.0), 8U);
    EXPECT_EQ(propertyValueByteSize(AudioValueRange{14, 4096}), 16U);
    // A string counts as one pointer, however long its text is.
    EXPECT_EQ(propertyValueByteSize(std::string(10000, 'x')), sizeof(void*));
}

} // namespace
} // namespace echomesh
