#include "Measurement/ArrivalEstimate.h"
#include "Measurement/MeasurementSignal.h"
#include "Measurement/SyncMeasurement.h"
#include "Services/PulseAudio/SoundProbe.h"
#include "SoundServer/SoundServerFixture.h"
#include "Support/ArrivalCheck.h"

#include <cmath>
#include <cstdio>

#include <gmock/gmock.h>

namespace echomesh::testing {
namespace {

using namespace std::chrono_literals;

class MeasuredSync : public SoundServerTest {
  protected:
    // Each take of `sink` as the room's microphone heard it, measured from when the sweep left.
    std::vector<std::optional<Arrival>> takesOf(const std::string& sink, int count) {
        SoundProbe probe(server->address());
        std::vector<std::optional<Arrival>> takes;
        for (int take = 0; take < count; ++take) {
            const auto recorded =
                probe.playAndRecord(sink, "arrival_meter.monitor", sweep, 48000, 400ms, 10s);
            EXPECT_TRUE(recorded) << sink;
            auto arrival = recorded ? findArrival(sweep, recorded->recording, 48000) : std::nullopt;
            if (arrival) {
                std::printf("DBG %s arrival %.2f start %.2f -> %.2f conf %.1f\n", sink.c_str(),
                            arrival->delayMs, recorded->soundStartMs,
                            arrival->delayMs - recorded->soundStartMs, arrival->confidence);
                arrival->delayMs -= recorded->soundStartMs;
            }
            takes.push_back(arrival);
        }
        return takes;
    }

    const std::vector<float> sweep = measurementSweep(48000, 0.3, 0.5F);
};

TEST_P(MeasuredSync, FindsHowLateEachOutputSoundsInANoisyRoomAndPlaysThemInTime) {
    const ArrivalRig rig(*server, 200);
    server->addSink({"arrival_unheard", 48000, {}});
    ASSERT_TRUE(runUntil([&] { return idOf("arrival_unheard") != 0; }));
    // The room is not quiet: noise 26 dB under the sweep.
    const auto noise = server->spawn(
        {"sh", "-c",
         "sox -q -n -r 48000 -c 2 -b 16 -t wav - synth 120 whitenoise vol 0.025 | paplay -d "
         "arrival_meter"},
        server->folder() + "/noise.log");

    const auto measured =
        measuredSyncOffsets({{ArrivalRig::nearSink, takesOf(ArrivalRig::nearSink, 5)},
                             {ArrivalRig::farSink, takesOf(ArrivalRig::farSink, 5)},
                             {"arrival_unheard", takesOf("arrival_unheard", 3)}},
                            {{"arrival_unheard", 35}});
    ASSERT_TRUE(measured[1].lateByMs) << "the far output was not heard";
    EXPECT_EQ(measured[2].lateByMs, std::nullopt);
    EXPECT_EQ(measured[2].offsetMs, 35U);

    // What the mix itself plays, measured as the timing test does, is what was found.
    const auto reference = medianOfLast(rig.farLagsInMix(*manager, 0, 12), 3);
    ASSERT_TRUE(reference);
    EXPECT_NEAR(*measured[1].lateByMs, *reference, 5.0);
    const auto after = rig.farLagsInMix(*manager, measured[1].offsetMs, 20);
    for (const auto lag : std::vector(after.end() - 3, after.end())) {
        EXPECT_LE(std::fabs(lag), 10.0);
    }
    std::printf("%s: measured %.1f ms late (mix plays it %.1f ms late); offset %u ms leaves %.1f "
                "ms\n",
                PrivateSoundServer::nameOf(GetParam()), *measured[1].lateByMs, *reference,
                measured[1].offsetMs, medianOfLast(after, 3).value_or(-1));
    server->interrupt(noise, 2s);
}

INSTANTIATE_TEST_SUITE_P(Servers, MeasuredSync, bothServers(), serverName);

} // namespace
} // namespace echomesh::testing
