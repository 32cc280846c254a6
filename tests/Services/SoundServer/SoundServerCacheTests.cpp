#include "Services/SoundServer/SoundServerCache.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;

CachedDevice sink(std::uint32_t index, const std::string& name) {
    CachedDevice device;
    device.isSink = true;
    device.index = index;
    device.name = name;
    device.description = "Sink " + name;
    device.transport = TransportType::usb;
    device.rate = 48000;
    device.volume = {0x10000, 0x8000};
    return device;
}

CachedDevice source(std::uint32_t index, const std::string& name) {
    auto device = sink(index, name);
    device.isSink = false;
    device.volume.clear();
    return device;
}

TEST(SoundServerCache, IDsFollowNamesAndNeverNameAnotherDevice) {
    SoundServerCache cache;
    EXPECT_TRUE(cache.upsert(sink(7, "dac")));
    EXPECT_TRUE(cache.upsert(source(7, "mic"))); // indexes of sinks and sources do not meet
    EXPECT_FALSE(cache.upsert(sink(7, "dac")));  // a change, not a new device
    const auto dac = cache.idOf(true, 7);
    const auto mic = cache.idOf(false, 7);
    EXPECT_GT(dac, 1U);
    EXPECT_NE(dac, mic);

    // Gone and back, even after the server restarted under other indexes: the same ID.
    EXPECT_TRUE(cache.erase(true, 7));
    EXPECT_FALSE(cache.erase(true, 7));
    cache.clear();
    EXPECT_TRUE(cache.upsert(sink(2, "speakers")));
    EXPECT_TRUE(cache.upsert(sink(3, "dac")));
    EXPECT_EQ(cache.idOf(true, 3), dac);

    // An index the server reuses for another device is another device.
    cache.erase(true, 2);
    EXPECT_TRUE(cache.upsert(sink(2, "hdmi")));
    EXPECT_NE(cache.idOf(true, 2), dac);

    // Two live sinks of one name (PipeWire allows it) never share an ID.
    EXPECT_TRUE(cache.upsert(sink(9, "dac")));
    EXPECT_NE(cache.idOf(true, 9), cache.idOf(true, 3));
}

TEST(SoundServerSnapshot, ListsSinksThenSourcesAndFindsTheDefault) {
    SoundServerCache cache;
    cache.upsert(source(1, "mic"));
    cache.upsert(sink(5, "b"));
    cache.upsert(sink(4, "a"));
    cache.setDefaultSinkName("b");
    const auto snapshot = cache.snapshot(true);
    ASSERT_EQ(snapshot->order.size(), 3U);
    EXPECT_EQ(snapshot->device(snapshot->order[0])->name, "a");
    EXPECT_EQ(snapshot->device(snapshot->order[2])->name, "mic");
    EXPECT_EQ(snapshot->defaultSink, cache.idOf(true, 5));
    EXPECT_EQ(snapshot->sinkNamed("mic"), nullptr);
    EXPECT_TRUE(snapshot->connected);
}

TEST(SoundServerSnapshot, AnswersReadsFromWhatTheServerSaid) {
    SoundServerCache cache;
    auto dac = sink(3, "dac");
    dac.latencyUsec = 10000; // 480 frames at 48 kHz
    dac.card = 1;
    dac.activePort = "analog-output";
    cache.upsert(dac);
    cache.upsert(source(1, "mic"));
    cache.setCardPorts(1, {{"analog-output", 2000}, {"other", 99}});
    const auto snapshot = cache.snapshot(true);
    const auto id = cache.idOf(true, 3);
    const auto mic = cache.idOf(false, 1);
    const auto out = [](AudioObjectPropertySelector selector,
                        AudioObjectPropertyElement element = 0) {
        return AudioObjectPropertyAddress{selector, kAudioObjectPropertyScopeOutput, element};
    };
    const auto global = [](AudioObjectPropertySelector selector) {
        return AudioObjectPropertyAddress{selector, kAudioObjectPropertyScopeGlobal, 0};
    };
    struct Case {
        AudioObjectID object;
        AudioObjectPropertyAddress address;
        OSStatus status;
        AudioPropertyValue value;
    };
    const Case cases[] = {
        {id, global(kAudioObjectPropertyName), noErr, std::string("Sink dac")},
        {id, global(kAudioDevicePropertyDeviceUID), noErr, std::string("dac")},
        {id, global(kAudioDevicePropertyTransportType), noErr, kAudioDeviceTransportTypeUSB},
        {id, global(kAudioDevicePropertyNominalSampleRate), noErr, 48000.0},
        {id, out(kAudioDevicePropertyStreams), noErr, std::vector<AudioObjectID>{id}},
        {mic, out(kAudioDevicePropertyStreams), noErr, std::vector<AudioObjectID>{}},
        {id, out(kAudioDevicePropertyVolumeScalar, 0), noErr, 1.0F},
        {id, out(kAudioDevicePropertyVolumeScalar, 2), noErr, 0.5F},
        {id, out(kAudioDevicePropertyVolumeScalar, 3), kAudioHardwareUnknownPropertyError, {}},
        {mic, out(kAudioDevicePropertyVolumeScalar, 0), kAudioHardwareUnknownPropertyError, {}},
        {id, out(kAudioDevicePropertyLatency), noErr, std::uint32_t{480}},
        {id, out(kAudioDevicePropertySafetyOffset), noErr, std::uint32_t{96}},
        {id, out(kAudioDevicePropertyBufferFrameSize), kAudioHardwareUnknownPropertyError, {}},
        {id, out(kAudioDevicePropertyBufferFrameSizeRange), kAudioHardwareUnknownPropertyError, {}},
        {999, global(kAudioObjectPropertyName), kAudioHardwareBadObjectError, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(addressText(testCase.address) + " of " + std::to_string(testCase.object));
        AudioPropertyValue value;
        EXPECT_EQ(snapshot->read(testCase.object, testCase.address, value), testCase.status);
        if (testCase.status == noErr) {
            EXPECT_EQ(value, testCase.value);
        }
    }
    bool settable = false;
    EXPECT_EQ(snapshot->settable(id, out(kAudioDevicePropertyVolumeScalar, 1), settable), noErr);
    EXPECT_TRUE(settable);
    EXPECT_EQ(snapshot->settable(id, global(kAudioObjectPropertyName), settable), noErr);
    EXPECT_FALSE(settable);
}

} // namespace
} // namespace echomesh
