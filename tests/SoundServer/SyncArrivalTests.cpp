#include "Models/SyncOffset.h"
#include "SoundServer/SoundServerFixture.h"
#include "Support/ArrivalCheck.h"

#include <cmath>
#include <cstdio>

#include <gmock/gmock.h>

namespace echomesh::testing {
namespace {

// Both members must sound within this of each other once the far one's offset is set.
constexpr double inTimeMs = 10;

class SyncArrival : public SoundServerTest {
  protected:
    static std::string listed(const std::vector<double>& lags) {
        std::string text;
        for (const auto lag : lags) {
            text += std::to_string(static_cast<int>(std::lround(lag))) + " ";
        }
        return text;
    }
};

TEST_P(SyncArrival, AnUnderReportingMemberPlaysInTimeOnceItsOffsetIsSet) {
    const ArrivalRig rig(*server, 200);
    ASSERT_TRUE(runUntil([&] { return idOf(ArrivalRig::farSink) != 0; }));

    // Without an offset the far member is about the loopback's delay behind: the server cannot
    // see that delay.
    const auto before = rig.farLagsInMix(*manager, 0, 12);
    const auto gap = medianOfLast(before, 3);
    ASSERT_TRUE(gap) << "no click arrived on both members";
    EXPECT_GT(*gap, 150) << listed(before);
    EXPECT_LT(*gap, 250) << listed(before);

    // With the gap as the far member's offset, as a user would set it by ear, the near member
    // waits for it. PulseAudio's controller moves its members towards what they report over
    // several seconds; the time it takes is reported.
    const auto offset = syncOffsetFrom(*gap);
    const auto after = rig.farLagsInMix(*manager, offset, 20);
    ASSERT_GE(after.size(), 10U) << listed(after);
    const auto settled = settleSeconds(after, inTimeMs);
    EXPECT_TRUE(settled) << listed(before) << " / " << listed(after);
    for (const auto lag : std::vector(after.end() - 3, after.end())) {
        EXPECT_LE(std::fabs(lag), inTimeMs) << listed(after);
    }
    RecordProperty("lag_before_ms", static_cast<int>(std::lround(*gap)));
    RecordProperty("offset_ms", static_cast<int>(offset));
    RecordProperty("settle_s", settled.value_or(-1));
    std::printf("%s: far member %.1f ms late without an offset; with %u ms, in time within "
                "%.0f ms after %d s (lags: %s)\n",
                PrivateSoundServer::nameOf(GetParam()), *gap, offset, inTimeMs,
                settled.value_or(-1), listed(after).c_str());
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncArrival, bothServers(), serverName);

} // namespace
} // namespace echomesh::testing
