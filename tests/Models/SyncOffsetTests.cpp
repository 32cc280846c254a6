#include "Models/SyncOffset.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace echomesh {
namespace {

TEST(SyncOffset, LiesOnTheFiveMillisecondGridUpToOneSecond) {
    const std::pair<double, std::uint32_t> cases[] = {
        {0, 0},
        {2.4, 0},
        {2.5, 5},
        {183, 185},
        {182.4, 180},
        {1000, 1000},
        {1003, 1000},
        {1e12, 1000},
        {-40, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 1000}};
    for (const auto& [asked, offset] : cases) {
        EXPECT_EQ(syncOffsetFrom(asked), offset) << asked;
    }
}

} // namespace
} // namespace echomesh
