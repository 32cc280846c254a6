#include "Measurement/SyncMeasurement.h"

#include <gtest/gtest.h>

namespace echomesh {
namespace {

std::vector<std::optional<Arrival>> takes(std::initializer_list<double> delays) {
    std::vector<std::optional<Arrival>> result;
    for (const auto delay : delays) {
        // A negative delay stands for a take that was not heard.
        result.push_back(delay < 0 ? std::nullopt : std::optional(Arrival{delay, 20}));
    }
    return result;
}

TEST(SyncMeasurement, TheLatestOutputSetsTheOthersWaitFromTheTakesAroundTheMedian) {
    const auto measured = measuredSyncOffsets(
        {{"speakers", takes({10.0, 10.5, 9.8})},
         {"headphones", takes({130.2, 131.0, 500.0})}, // one take caught an echo
         {"hdmi", takes({250.0, -1, 251.0})},          // one take not heard
         {"dac", takes({-1, -1, 40.0})}},              // not heard: keeps its offset
        {{"dac", 35}, {"speakers", 15}});
    ASSERT_EQ(measured.size(), 4U);
    EXPECT_DOUBLE_EQ(*measured[0].lateByMs, 0);
    EXPECT_EQ(measured[0].offsetMs, 0U);
    // The echo is left out, the rest averaged: 130.6 after 10.0 (of three near takes, the
    // middle one).
    EXPECT_NEAR(*measured[1].lateByMs, 120.6, 1e-9);
    EXPECT_EQ(measured[1].offsetMs, 121U);
    EXPECT_NEAR(*measured[2].lateByMs, 240.5, 1e-9);
    EXPECT_EQ(measured[2].offsetMs, 241U);
    EXPECT_EQ(measured[3].lateByMs, std::nullopt);
    EXPECT_EQ(measured[3].offsetMs, 35U);
    EXPECT_EQ(measured[3].confidence, 0);
    EXPECT_EQ(measured[1].confidence, 20);
}

TEST(SyncMeasurement, TakesAPeriodApartAreEvenedOut) {
    // A server that starts each stream at the turn of a 5.33 ms period: the near output's
    // takes land on one of two steps, the far one's between them.
    const auto measured = measuredSyncOffsets({{"near", takes({63.5, 68.8, 63.5, 68.8, 68.8})},
                                               {"far", takes({261.6, 262.0, 261.2, 262.4, 261.8})}},
                                              {});
    EXPECT_NEAR(*measured[1].lateByMs, 261.8 - (63.5 + 68.8 + 68.8) / 3, 1e-9);
    EXPECT_EQ(measured[1].offsetMs, 195U);
}

TEST(SyncMeasurement, ATakeThatABusyMachineMadeEarlyOrLateDoesNotPullTheResult) {
    // One take of five glitched by 2 to 15 ms, on either side: the result stays within a
    // fraction of a millisecond of the others.
    for (const double glitch : {-15.0, -6.0, -2.0, 2.0, 6.0, 15.0}) {
        const auto measured =
            measuredSyncOffsets({{"near", takes({20.0, 20.2, 19.8, 20.0, 20.0})},
                                 {"far", takes({200.0, 200.2 + glitch, 199.8, 200.1, 199.9})}},
                                {});
        EXPECT_NEAR(*measured[1].lateByMs, 180.0, 0.2) << glitch;
        EXPECT_EQ(measured[1].offsetMs, 180U) << glitch;
    }
}

TEST(SyncMeasurement, WithFewerThanTwoOutputsHeardEveryOffsetStays) {
    const auto measured =
        measuredSyncOffsets({{"speakers", takes({10.0, 11.0})}, {"headphones", takes({-1, -1})}},
                            {{"speakers", 50}, {"headphones", 180}});
    EXPECT_EQ(measured[0].offsetMs, 50U);
    EXPECT_EQ(measured[1].offsetMs, 180U);
    EXPECT_EQ(measured[1].lateByMs, std::nullopt);

    // An output far behind gets the longest offset there is.
    const auto far =
        measuredSyncOffsets({{"speakers", takes({0.0})}, {"remote", takes({6500.0})}}, {});
    EXPECT_EQ(far[1].offsetMs, 5000U);
}

} // namespace
} // namespace echomesh
