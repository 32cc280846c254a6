/*
 * Fills a SoundServerCache with made-up devices, takes snapshots of it and checks what they
 * answer: the order of devices and the default sink, property reads with their error codes, and
 * the differences between two snapshots. The comparison relies on a snapshot keeping its contents
 * while the cache goes on changing, so the picture taken first still shows the old state.
 */
#include "Services/SoundServer/CachedDevices.h"
#include "Services/SoundServer/SoundServerSnapshot.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

TEST(SoundServerSnapshot, ListsSinksThenSourcesAndFindsTheDefault) {
    SoundServerCache cache;
    cache.upsert(source(1, "mic"));
    cache.upsert(sink(5, "b"));
    // Added last but listed first: sinks come before sources, and among sinks the order of arrival
    // does not count.
    cache.upsert(sink(4, "a"));
    cache.setDefaultSinkName("b");
    const auto snapshot = cache.snapshot(1);
    // Stops the test if the size is wrong, since the next lines index into the list.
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
    // Only the active port's figure counts, and it becomes the safety offset: 2000 microseconds at
    // 48 kHz are 96 frames. The card number must equal dac.card for the two to meet.
    cache.setCardPorts(1, {{"analog-output", 2000}, {"other", 99}});
    const auto snapshot = cache.snapshot(1);
    const auto id = cache.idOf(true, 3);
    const auto mic = cache.idOf(false, 1);
    struct Case {
        AudioObjectID object;
        AudioObjectPropertyAddress address;
        OSStatus status;
        AudioPropertyValue value;
    };
    // Levels are fractions of 0x10000, so 0x8000 on the second channel reads 0.5. Channels count
    // from element 1; a stereo sink has no third, and the microphone has no levels at all, so both
    // answer with an unknown property and not with zero.
    const Case cases[] = {
        {id, globalAddress(kAudioObjectPropertyName), noErr, std::string("Sink dac")},
        {id, globalAddress(kAudioDevicePropertyDeviceUID), noErr, std::string("dac")},
        {id, globalAddress(kAudioDevicePropertyTransportType), noErr, kAudioDeviceTransportTypeUSB},
        {id, globalAddress(kAudioDevicePropertyNominalSampleRate), noErr, 48000.0},
        {id, outputAddress(kAudioDevicePropertyStreams), noErr, std::vector<AudioObjectID>{id}},
        {mic, outputAddress(kAudioDevicePropertyStreams), noErr, std::vector<AudioObjectID>{}},
        {id, outputAddress(kAudioDevicePropertyVolumeScalar, 0), noErr, 1.0F},
        {id, outputAddress(kAudioDevicePropertyVolumeScalar, 2), noErr, 0.5F},
        {id,
         outputAddress(kAudioDevicePropertyVolumeScalar, 3),
         kAudioHardwareUnknownPropertyError,
         {}},
        {mic,
         outputAddress(kAudioDevicePropertyVolumeScalar, 0),
         kAudioHardwareUnknownPropertyError,
         {}},
        {id, outputAddress(kAudioDevicePropertyLatency), noErr, std::uint32_t{480}},
        {id, outputAddress(kAudioDevicePropertySafetyOffset), noErr, std::uint32_t{96}},
        {id,
         outputAddress(kAudioDevicePropertyBufferFrameSize),
         kAudioHardwareUnknownPropertyError,
         {}},
        {id,
         outputAddress(kAudioDevicePropertyBufferFrameSizeRange),
         kAudioHardwareUnknownPropertyError,
         {}},
        {999, globalAddress(kAudioObjectPropertyName), kAudioHardwareBadObjectError, {}},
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
    EXPECT_EQ(snapshot->settable(id, outputAddress(kAudioDevicePropertyVolumeScalar, 1), settable),
              noErr);
    EXPECT_TRUE(settable);
    // The flag is still true from the call before, so the false expected next must have been
    // written by this one.
    EXPECT_EQ(snapshot->settable(id, globalAddress(kAudioObjectPropertyName), settable), noErr);
    EXPECT_FALSE(settable);
}

TEST(SoundServerSnapshot, ChangesBetweenTwoPicturesAreWhatListenersHear) {
    SoundServerCache cache;
    auto dac = sink(3, "dac");
    dac.card = 1;
    dac.activePort = "out";
    cache.upsert(dac);
    cache.upsert(sink(4, "hdmi"));
    cache.upsert(sink(5, "speakers"));
    cache.setDefaultSinkName("speakers");
    const auto before = cache.snapshot(1);
    const auto dacID = cache.idOf(true, 3);
    const auto hdmiID = cache.idOf(true, 4);

    EXPECT_TRUE(changesBetween(*before, *cache.snapshot(1)).empty());

    dac.volume = {0x10000, 0x4000}; // the second channel only
    dac.description = "Renamed";
    cache.upsert(dac);
    // No ports were known for card 1 in the first picture, so learning the active port's 1000
    // microseconds changes the safety offset.
    cache.setCardPorts(1, {{"out", 1000}});
    cache.erase(true, 4);
    cache.setDefaultSinkName("dac");
    auto speakers = sink(5, "speakers");
    speakers.ownerModule = 12; // nothing a listener can read
    cache.upsert(speakers);

    const auto changes = changesBetween(*before, *cache.snapshot(1));
    EXPECT_TRUE(changes.deviceList);
    EXPECT_TRUE(changes.defaultOutput);
    EXPECT_THAT(changes.removed, ElementsAre(hdmiID));
    // The matcher takes exactly these three. The first channel kept its level, so only element 2
    // is reported, and neither the speakers' new owner nor the removed sink adds a property.
    EXPECT_THAT(
        changes.properties,
        UnorderedElementsAre(Pair(dacID, globalAddress(kAudioObjectPropertyName)),
                             Pair(dacID, outputAddress(kAudioDevicePropertySafetyOffset)),
                             Pair(dacID, outputAddress(kAudioDevicePropertyVolumeScalar, 2))));
}

} // namespace
} // namespace echomesh
