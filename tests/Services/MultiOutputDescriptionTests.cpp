/*
 * Feeds hand-built dictionaries to readMultiOutputDescription and checks the struct it fills.
 * Accepted input yields unique members, a clock and per-member waits; refused input yields
 * kAudio_ParamError. The tests reuse one struct across several reads, so they also show what a
 * later read replaces or keeps.
 */
#include "Services/MultiOutputDescription.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;

// Builds a complete description that a test can then spoil one key at a time. An empty member list
// is possible and is itself refused by the reader.
AudioDictionary describe(std::vector<std::string> members, std::string master) {
    std::vector<AudioDictionary> list;
    for (auto& member : members) {
        list.push_back(AudioDictionary{{{"uid", std::move(member)}}});
    }
    return AudioDictionary{{{"name", std::string("Mix")},
                            {"uid", std::string("com.echomesh.multioutput.X")},
                            {"subdevices", std::move(list)},
                            {"stacked", std::int64_t{1}},
                            {"master", std::move(master)}}};
}

TEST(MultiOutputDescription, MembersOnceEachAndAClockAmongThem) {
    MultiOutputDescription read;
    ASSERT_EQ(readMultiOutputDescription(describe({"a", "b", "a", "c"}, "c"), read), noErr);
    EXPECT_EQ(read.uid, "com.echomesh.multioutput.X");
    EXPECT_EQ(read.name, "Mix");
    // The second "a" is dropped and the first keeps its place, so the order of first appearance is
    // what counts.
    EXPECT_THAT(read.memberUIDs, ElementsAre("a", "b", "c"));
    EXPECT_EQ(read.clockUID, "c");

    // A master that is not a member, or none, leaves the clock to the first member.
    for (const auto* master : {"elsewhere", ""}) {
        ASSERT_EQ(readMultiOutputDescription(describe({"b", "a"}, master), read), noErr);
        EXPECT_EQ(read.clockUID, "b") << master;
    }
    auto withoutMaster = describe({"b", "a"}, "");
    withoutMaster.entries.erase("master");
    ASSERT_EQ(readMultiOutputDescription(withoutMaster, read), noErr);
    EXPECT_EQ(read.clockUID, "b");

    // A refused description leaves what was read before alone.
    auto emptyUID = describe({"a"}, "a");
    emptyUID.entries["uid"] = std::string();
    auto numberName = describe({"a"}, "a");
    numberName.entries["name"] = std::int64_t{3};
    for (const auto& refused : {emptyUID, numberName, describe({}, "")}) {
        EXPECT_EQ(readMultiOutputDescription(refused, read), kAudio_ParamError);
    }
    // The refused descriptions named "a" as master, so "b" shows that the earlier result survived.
    EXPECT_EQ(read.clockUID, "b");
}

// Each offset is a dictionary value rather than a number, so that a test can also pass a wrong
// type. The member list of describe() is replaced whole.
AudioDictionary withOffsets(std::vector<std::pair<std::string, AudioDictionaryValue>> members) {
    auto description = describe({}, "");
    std::vector<AudioDictionary> list;
    for (auto& [uid, offset] : members) {
        list.push_back(AudioDictionary{{{"uid", uid}, {"sync-offset-ms", offset}}});
    }
    description.entries["subdevices"] = std::move(list);
    return description;
}

TEST(MultiOutputDescription, EveryMemberWaitsForTheLatest) {
    MultiOutputDescription read;
    ASSERT_EQ(readMultiOutputDescription(withOffsets({{"speakers", std::int64_t{0}},
                                                      {"headphones", std::int64_t{180}},
                                                      {"hdmi", std::int64_t{40}}}),
                                         read),
              noErr);
    // A member's wait is the largest offset minus its own: 180 - 0 = 180 for the speakers, 180 -
    // 180 = 0 for the headphones and 180 - 40 = 140 for hdmi. Indexes follow the member order.
    EXPECT_EQ(read.largestSyncOffsetMs(), 180U);
    EXPECT_EQ(read.waitOfMemberMs(0), 180U);
    EXPECT_EQ(read.waitOfMemberMs(1), 0U);
    EXPECT_EQ(read.waitOfMemberMs(2), 140U);
    // An offset of zero is not stored, so a missing entry has to be read as zero.
    EXPECT_FALSE(read.syncOffsetsMs.contains("speakers"));

    // Reading a description without offsets into the same struct must clear the 180 left from
    // before.
    ASSERT_EQ(readMultiOutputDescription(describe({"a", "b"}, "a"), read), noErr);
    EXPECT_EQ(read.largestSyncOffsetMs(), 0U);
    EXPECT_EQ(read.waitOfMemberMs(1), 0U);

    // A negative offset, one of 5001 ms and a number given as text each make the whole description
    // fail, even though member "a" is valid.
    for (const AudioDictionaryValue& refused :
         {AudioDictionaryValue{std::int64_t{-5}}, AudioDictionaryValue{std::int64_t{5001}},
          AudioDictionaryValue{std::string("200")}}) {
        EXPECT_EQ(
            readMultiOutputDescription(withOffsets({{"a", std::int64_t{0}}, {"b", refused}}), read),
            kAudio_ParamError);
    }
}

} // namespace
} // namespace echomesh
