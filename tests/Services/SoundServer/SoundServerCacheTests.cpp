#include "Services/SoundServer/CachedDevices.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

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

TEST(SoundServerCache, DelayStagesAreNoDevicesAndGoWhenTheyServeNothing) {
    const auto stage = [](std::uint32_t index, const std::string& mix, const std::string& member) {
        auto device = sink(index, mix + ".sync-1");
        device.ownerModule = 100 + index;
        device.stageOf = mix;
        device.stageMember = member;
        return device;
    };
    SoundServerCache cache;
    cache.upsert(sink(1, "speakers"));
    cache.upsert(sink(2, "mix"));
    cache.upsert(stage(3, "mix", "speakers"));    // serves a mix
    cache.upsert(stage(4, "gone", "speakers"));   // its mix went
    cache.upsert(stage(5, "making", "speakers")); // its mix is being made
    cache.upsert(stage(6, "mix", "headphones"));  // its member went
    const auto snapshot = cache.snapshot(1);
    EXPECT_EQ(snapshot->order.size(), 2U);
    EXPECT_EQ(snapshot->delayStages.size(), 4U);
    EXPECT_EQ(snapshot->sinkNamed("mix.sync-1"), nullptr);
    EXPECT_THAT(cache.orphanedDelayStageModules({"making"}), ::testing::ElementsAre(104, 106));
    EXPECT_THAT(cache.orphanedDelayStageModules({}), ::testing::ElementsAre(104, 105, 106));
}

TEST(SoundServerCache, WritesMergeIntoWhatTheSubscriptionKnows) {
    SoundServerCache cache;
    cache.upsert(sink(3, "dac"));
    const auto dac = cache.idOf(true, 3);

    cache.mergeVolume(dac, {0x4000, 0x4000});
    EXPECT_EQ(cache.snapshot(1)->device(dac)->volume, (std::vector<std::uint32_t>{0x4000, 0x4000}));

    // Removed by the server before the write's answer came: it stays removed.
    cache.erase(true, 3);
    cache.mergeVolume(dac, {0x8000, 0x8000});
    EXPECT_EQ(cache.snapshot(1)->device(dac), nullptr);

    // A created sink the subscription already reported keeps what the subscription said.
    auto combined = sink(8, "combined");
    combined.description = "newer";
    cache.upsert(combined);
    combined.description = "older";
    const auto id = cache.mergeCreated(combined);
    EXPECT_EQ(id, cache.idOf(true, 8));
    EXPECT_EQ(cache.snapshot(1)->device(id)->description, "newer");
    // One it did not report yet is learnt.
    const auto other = cache.mergeCreated(sink(9, "other"));
    EXPECT_EQ(other, cache.idOf(true, 9));
    EXPECT_GT(other, 1U);

    // A destroyed device goes, and only that one.
    cache.mergeDestroyed(id);
    cache.mergeDestroyed(id);
    EXPECT_EQ(cache.snapshot(1)->order, std::vector<AudioObjectID>{other});
}

TEST(SoundServerCache, AReportOlderThanAnUnansweredVolumeWriteKeepsTheWrittenLevels) {
    SoundServerCache cache;
    cache.upsert(sink(3, "dac"));
    const auto dac = cache.idOf(true, 3);
    const auto volumeOf = [&] { return cache.snapshot(1)->device(dac)->volume; };

    cache.mergeVolume(dac, {0x4000, 0x4000});
    cache.mergeVolume(dac, {0x2000, 0x2000});
    auto stale = sink(3, "dac");
    stale.volume = {0x4000, 0x4000};
    stale.description = "Renamed";
    cache.upsert(stale); // asked before the writes were answered
    EXPECT_EQ(volumeOf(), (std::vector<std::uint32_t>{0x2000, 0x2000}));
    EXPECT_EQ(cache.snapshot(1)->device(dac)->description, "Renamed");

    cache.volumeWriteAnswered(dac);
    cache.upsert(stale);
    EXPECT_EQ(volumeOf(), (std::vector<std::uint32_t>{0x2000, 0x2000}));
    cache.volumeWriteAnswered(dac);
    // Every write answered: what the server reports from now on is the truth.
    cache.upsert(stale);
    EXPECT_EQ(volumeOf(), (std::vector<std::uint32_t>{0x4000, 0x4000}));
}

} // namespace
} // namespace echomesh
