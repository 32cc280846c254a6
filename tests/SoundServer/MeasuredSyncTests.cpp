#include "Measurement/ArrivalEstimate.h"
#include "Measurement/MeasurementSignal.h"
#include "Measurement/SyncMeasurement.h"
#include "Services/PulseAudio/PulseMeasurementProbe.h"
#include "SoundServer/SoundServerFixture.h"
#include "State/OffsetMeasurement.h"
#include "Support/ArrivalCheck.h"

#include <cmath>
#include <cstdio>

#include <gmock/gmock.h>

namespace echomesh::testing {
namespace {

using namespace std::chrono_literals;

class MeasuredSync : public SoundServerTest {
  protected:
    // The takes of `sink` as the measurement makes them, each measured from when its sound left.
    OutputTakes takesOf(const std::string& sink) {
        OutputTakes heard{sink, {}};
        PulseMeasurementProbe probe(server->address(), loop);
        for (int take = 0; take < OffsetMeasurement::takesPerOutput; ++take) {
            std::optional<std::optional<ProbeTake>> recorded;
            probe.playAndRecord({sink, "arrival_meter.monitor", sound, OffsetMeasurement::rate},
                                [&recorded](auto result) { recorded = std::move(result); });
            EXPECT_TRUE(runUntil([&] { return recorded.has_value(); }, 15s)) << sink;
            EXPECT_TRUE(recorded && *recorded) << sink << ": the take failed";
            std::optional<Arrival> arrival;
            if (recorded && *recorded) {
                arrival = findArrival(*sound, (*recorded)->recording, OffsetMeasurement::rate);
                if (arrival) {
                    arrival->delayMs -= (*recorded)->soundStartMs;
                }
            }
            heard.takes.push_back(arrival);
        }
        return heard;
    }

    // Plays the mix of the near member and `sink` with the offset found, until PulseAudio has
    // pulled it together (up to 15 s from 50 ms apart): the late member sounds with the near one
    // within 10 ms. How late the mix plays `sink` without the offset is the offset plus what is
    // left: that is what the measurement had to find, within 5 ms.
    void expectFoundAndInTime(const ArrivalRig& rig, const std::string& sink, double foundMs,
                              std::uint32_t offsetMs) {
        const auto lags = rig.lagsInMix(*manager, sink, offsetMs, 20);
        ASSERT_GE(lags.size(), 3U) << sink;
        for (const auto lag : std::vector(lags.end() - 3, lags.end())) {
            EXPECT_LE(std::fabs(lag), 10.0) << sink << " with " << offsetMs << " ms";
        }
        const auto lagInMix = offsetMs + *medianOfLast(lags, 3);
        EXPECT_NEAR(foundMs, lagInMix, 5.0 + rigSlackMs()) << sink;
        std::printf("%s: found %s %.1f ms late; the mix plays it %.1f ms late\n",
                    PrivateSoundServer::nameOf(GetParam()), sink.c_str(), foundMs, lagInMix);
    }

    // On PipeWire the rig's loopbacks hold the sound back one graph period (256 frames, 5.3 ms)
    // longer while the measurement's streams play than under the mix: found 3.5 to 5.7 ms late
    // in every run, for 120 and 250 ms alike, and 3 ms early when the measurement asks for
    // larger buffers. A loopback's buffering goes with the period the graph runs at; a device's
    // own delay does not.
    double rigSlackMs() const {
        return GetParam() == PrivateSoundServer::Kind::pipeWire ? 1000.0 * 256 / 48000 : 0;
    }

    const std::shared_ptr<const std::vector<float>> sound =
        std::make_shared<const std::vector<float>>(measurementSweep(OffsetMeasurement::rate,
                                                                    OffsetMeasurement::soundSeconds,
                                                                    OffsetMeasurement::soundLevel));
};

TEST_P(MeasuredSync, FindsHowLateEachOutputSoundsInANoisyRoomAndTheMixPlaysThemInTime) {
    // Three outputs heard 0, 120 and 250 ms apart, and one the room does not hear.
    ArrivalRig rig(*server, 250);
    const std::string middle = "arrival_middle";
    rig.addLateMember(middle, 120);
    server->addSink({"arrival_unheard", 48000, {}});
    ASSERT_TRUE(runUntil([&] { return idOf("arrival_unheard") != 0; }));
    // The room is not quiet: noise 26 dB under the sound.
    const auto noise = server->spawn(
        {"sh", "-c",
         "sox -q -n -r 48000 -c 2 -b 16 -t wav - synth 120 whitenoise vol 0.025 | paplay -d "
         "arrival_meter"},
        server->folder() + "/noise.log");

    // Measured as the panel measures: while the mix of them all is there, its music paused.
    const auto mix = manager->createMultiOutputDevice(
        {ArrivalRig::nearSink, middle, ArrivalRig::farSink, "arrival_unheard"},
        ArrivalRig::nearSink);
    const auto measured =
        measuredSyncOffsets({takesOf(ArrivalRig::nearSink), takesOf(middle),
                             takesOf(ArrivalRig::farSink), takesOf("arrival_unheard")},
                            {{"arrival_unheard", 35}});
    manager->destroyMultiOutputDevice(mix);
    server->interrupt(noise, 2s);
    ASSERT_THAT(measured, ::testing::SizeIs(4));
    ASSERT_TRUE(measured[0].lateByMs && measured[1].lateByMs && measured[2].lateByMs)
        << "an output in the room was not heard";
    EXPECT_EQ(measured[3].lateByMs, std::nullopt);
    EXPECT_EQ(measured[3].offsetMs, 35U);

    // What was found is what the mix itself plays, measured by ear as the timing test does; and
    // with the offsets found, the mix plays in time.
    expectFoundAndInTime(rig, middle, *measured[1].lateByMs - *measured[0].lateByMs,
                         measured[1].offsetMs - measured[0].offsetMs);
    expectFoundAndInTime(rig, ArrivalRig::farSink, *measured[2].lateByMs - *measured[0].lateByMs,
                         measured[2].offsetMs - measured[0].offsetMs);
}

INSTANTIATE_TEST_SUITE_P(Servers, MeasuredSync, bothServers(), serverName);

} // namespace
} // namespace echomesh::testing
