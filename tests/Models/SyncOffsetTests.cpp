/*
 * Runs syncOffsetFrom over a table of requested delays and checks the whole-millisecond offset
 * each one gives.
 */
#include "Models/SyncOffset.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace echomesh {
namespace {

TEST(SyncOffset, IsTheNearestWholeMillisecondUpToOneSecond) {
    // Halves round up, so 2.5 gives 3. Above the range, infinity included, the result is 5000;
    // negative numbers and NaN give 0.
    const std::pair<double, std::uint32_t> cases[] = {
        {0, 0},
        {0.4, 0},
        {2, 2},
        {2.5, 3},
        {7, 7},
        {183, 183},
        {182.4, 182},
        {998, 998},
        {999.6, 1000},
        {1000, 1000},
        {1003, 1003},
        {5000.4, 5000},
        {5003, 5000},
        {1e12, 5000},
        {-40, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 5000}};
    for (const auto& [asked, offset] : cases) {
        EXPECT_EQ(syncOffsetFrom(asked), offset) << asked;
    }
}

} // namespace
} // namespace echomesh
