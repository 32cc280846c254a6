/*
 * Writes values into a MemoryDefaultsStore and reads them back through its typed readers. A reader
 * gives the value, or none when the key is absent or what it holds does not fit. In the dictionary
 * cases a refused value also puts its key into unreadableKeys, which is how a caller tells it from
 * an absent one. Each case starts with a fresh store, so neither keys nor write counts carry over.
 */
#include "Runtime/DefaultsStore.h"

#include <cmath>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

TEST(DefaultsStore, TypedReadsSayAbsentOrWrongTypeWithNone) {
    MemoryDefaultsStore store;
    EXPECT_EQ(store.boolValue(DefaultsKeys::welcomeShown), std::nullopt);
    EXPECT_EQ(store.stringArray(DefaultsKeys::selectedUIDs), std::nullopt);
    EXPECT_EQ(store.floatDictionary(DefaultsKeys::deviceVolumes), std::nullopt);
    EXPECT_TRUE(store.unreadableKeys().empty()); // absent is no fault

    // Each value now has a type its reader does not take. The text "true" is not converted to a
    // flag, and one integer among the strings refuses the whole array.
    store.setValue(DefaultsKeys::welcomeShown, std::string("true"));
    store.setValue(DefaultsKeys::selectedUIDs, DefaultsArray{std::string("a"), std::int64_t{3}});
    store.setValue(DefaultsKeys::deviceVolumes, std::string("a=0.5"));
    EXPECT_EQ(store.boolValue(DefaultsKeys::welcomeShown), std::nullopt);
    EXPECT_EQ(store.stringArray(DefaultsKeys::selectedUIDs), std::nullopt);
    EXPECT_EQ(store.floatDictionary(DefaultsKeys::deviceVolumes), std::nullopt);
}

TEST(DefaultsStore, VolumesLoadWholeOrNotAtAll) {
    struct Case {
        const char* name;
        DefaultsScalar odd;
        bool loads;
    };
    // The odd value sits beside a good entry, so a refusal shows that one bad entry costs the
    // whole dictionary. Integers are taken as volumes, but 1e40 is refused because a float ends
    // near 3.4e38.
    const Case cases[] = {
        {"integer", std::int64_t{1}, true},    {"double", 0.25, true},
        {"text", std::string("loud"), false},  {"flag", true, false},
        {"not a number", std::nan(""), false}, {"beyond a float", 1e40, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        MemoryDefaultsStore store;
        store.setValue(DefaultsKeys::deviceVolumes,
                       DefaultsDictionary{{"a", 0.5}, {"b", testCase.odd}});
        const auto volumes = store.floatDictionary(DefaultsKeys::deviceVolumes);
        EXPECT_EQ(volumes.has_value(), testCase.loads);
        EXPECT_EQ(store.unreadableKeys().contains(DefaultsKeys::deviceVolumes), !testCase.loads);
        if (volumes) {
            EXPECT_EQ(volumes->size(), 2U);
            // 0.5 has an exact float form, so the conversion from double can be compared for
            // equality.
            EXPECT_EQ(volumes->at("a"), 0.5F);
        }
    }
}

TEST(DefaultsStore, OffsetsLoadWholeOrNotAtAll) {
    struct Case {
        const char* name;
        DefaultsScalar odd;
        bool loads;
    };
    // A double is taken when it is whole, so 40.0 loads and 2.5 does not. The upper limit belongs
    // to the range: 1000 loads, 1005 does not.
    const Case cases[] = {
        {"integer", std::int64_t{180}, true},  {"whole double", 40.0, true},
        {"highest", std::int64_t{1000}, true}, {"fraction", 2.5, false},
        {"negative", std::int64_t{-5}, false}, {"too long", std::int64_t{1005}, false},
        {"text", std::string("180"), false},   {"not a number", std::nan(""), false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        MemoryDefaultsStore store;
        store.setValue(DefaultsKeys::syncOffsets,
                       DefaultsDictionary{{"a", std::int64_t{5}}, {"b", testCase.odd}});
        // The caller gives the range; an entry outside it is refused, not clamped.
        const auto offsets = store.integerDictionary(DefaultsKeys::syncOffsets, 0, 1000);
        EXPECT_EQ(offsets.has_value(), testCase.loads);
        // What is not loaded is handed over to be kept: the next write replaces it.
        EXPECT_EQ(store.unreadableKeys().contains(DefaultsKeys::syncOffsets), !testCase.loads);
        if (offsets) {
            EXPECT_EQ(offsets->at("a"), 5);
        }
    }
    // Offsets are written as 32-bit unsigned numbers and come back as 64-bit signed ones.
    MemoryDefaultsStore store;
    store.setIntegerDictionary(DefaultsKeys::syncOffsets,
                               std::map<std::string, std::uint32_t>{{"a", 180U}});
    EXPECT_EQ(store.integerDictionary(DefaultsKeys::syncOffsets, 0, 1000),
              (std::map<std::string, std::int64_t>{{"a", 180}}));
}

TEST(DefaultsStore, WritesReadBack) {
    MemoryDefaultsStore store;
    store.setBool(DefaultsKeys::welcomeShown, true);
    // Deliberately not in alphabetical order: the list must come back in the order given, not
    // sorted.
    store.setStringArray(DefaultsKeys::selectedUIDs, {"b", "a"});
    store.setFloatDictionary(DefaultsKeys::deviceVolumes, {{"a", 1.5F}, {"b", 0.1F}});
    EXPECT_EQ(store.boolValue(DefaultsKeys::welcomeShown), true);
    EXPECT_EQ(store.stringArray(DefaultsKeys::selectedUIDs), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(store.floatDictionary(DefaultsKeys::deviceVolumes),
              (std::map<std::string, float>{{"a", 1.5F}, {"b", 0.1F}}));
    // A set call counts as one write, however many entries it holds: three calls, three writes.
    EXPECT_EQ(store.writeCount(), 3U);
}

} // namespace
} // namespace echomesh
