/*
 * Checks which member of a mix is chosen as its primary device. Each case lists members in a given
 * order and names the uid expected to win, and the order of the list matters where nothing else
 * decides.
 */
#include "State/PrimaryDeviceOrder.h"

#include <gtest/gtest.h>

namespace echomesh {
namespace {

AudioDevice device(const char* uid, TransportType transport, double rate) {
    // Counts on across all cases, so no two devices share an ID. The uid doubles as the name.
    static AudioObjectID nextID = 10;
    return AudioDevice{nextID++, uid, uid, transport, rate, std::nullopt, {}};
}

TEST(PrimaryDeviceOrder, WiredFirstThenHigherRateThenListOrder) {
    struct Case {
        const char* name;
        std::vector<AudioDevice> members;
        const char* primary;
    };
    // The kind of output is weighed before the rate: usb at 44100 beats built-in at 48000, which
    // also shows that built-in does not count as wired. The rooms' speakers have an unknown
    // transport, yet come after Bluetooth at a lower rate, so their uid must set them apart.
    const Case cases[] = {
        {"wired beats a higher rate",
         {device("usb", TransportType::usb, 44100),
          device("builtin", TransportType::builtIn, 48000),
          device("bt", TransportType::bluetooth, 48000)},
         "usb"},
        {"higher rate among wired",
         {device("hdmi", TransportType::hdmi, 48000), device("dac", TransportType::usb, 96000)},
         "dac"},
        {"tie goes to the earlier device",
         {device("first", TransportType::builtIn, 48000),
          device("second", TransportType::bluetooth, 48000)},
         "first"},
        {"virtual and unknown count as wired",
         {device("airplay", TransportType::airPlay, 96000),
          device("null", TransportType::virtual_, 44100)},
         "null"},
        {"a speaker in another room after any output of this computer",
         {device("snapcast:kitchen", TransportType::unknown, 48000),
          device("bt", TransportType::bluetooth, 44100)},
         "bt"},
        {"among speakers in other rooms, the list's order",
         {device("snapcast:kitchen", TransportType::unknown, 48000),
          device("snapcast:living", TransportType::unknown, 48000)},
         "snapcast:kitchen"},
        {"wireless only, higher rate",
         {device("bt", TransportType::bluetoothLE, 32000),
          device("mac", TransportType::builtIn, 44100)},
         "mac"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto primary = primaryDevice(testCase.members);
        // Stops here when nothing was chosen, since the next line reads through the optional.
        ASSERT_TRUE(primary);
        EXPECT_EQ(primary->uid, testCase.primary);
    }
    // An empty mix has no primary device, and asking for one is not an error.
    EXPECT_EQ(primaryDevice({}), std::nullopt);
}

} // namespace
} // namespace echomesh
