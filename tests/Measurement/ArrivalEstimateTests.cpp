#include "Measurement/ArrivalEstimate.h"
#include "Measurement/MeasurementSignal.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace echomesh {
namespace {

constexpr double rate = 48000;

// A recording of `seconds` in which `signal` arrives along each path (delay in ms, gain), with
// white noise `noiseDb` below the signal's own power.
std::vector<float> room(const std::vector<float>& signal,
                        const std::vector<std::pair<double, float>>& paths, double noiseDb,
                        double seconds = 1.0, unsigned seed = 7) {
    std::vector<float> recording(static_cast<std::size_t>(rate * seconds));
    for (const auto& [delayMs, gain] : paths) {
        const auto start = static_cast<std::size_t>(std::lround(delayMs * rate / 1000));
        for (std::size_t frame = 0; frame < signal.size() && start + frame < recording.size();
             ++frame) {
            recording[start + frame] += gain * signal[frame];
        }
    }
    double power = 0;
    for (const auto sample : signal) {
        power += static_cast<double>(sample) * sample;
    }
    power /= static_cast<double>(signal.size());
    std::mt19937 generator(seed);
    std::normal_distribution<float> noise(
        0, static_cast<float>(std::sqrt(power * std::pow(10.0, -noiseDb / 10))));
    for (auto& sample : recording) {
        sample += noise(generator);
    }
    return recording;
}

const std::vector<float>& sweep() {
    static const auto signal = measurementSweep(rate, 0.3, 0.5F);
    return signal;
}

TEST(ArrivalEstimate, FindsTheDelayWithinAMillisecondUnderNoise) {
    // Signal-to-noise ratios in dB, from a quiet room to noise louder than the sweep.
    for (const double snr : {30.0, 10.0, 0.0, -10.0}) {
        for (const double delay : {0.0, 57.3, 312.0}) {
            const auto found = findArrival(sweep(), room(sweep(), {{delay, 1}}, snr), rate);
            ASSERT_TRUE(found) << snr << " dB, " << delay << " ms";
            EXPECT_NEAR(found->delayMs, delay, 1.0) << snr << " dB";
            EXPECT_GE(found->confidence, ArrivalSearch{}.minimumConfidence);
        }
    }
}

TEST(ArrivalEstimate, EchoesAndClippingDoNotMoveTheDirectSound) {
    // A room: the direct sound, a strong wall 9 ms later, and a decaying tail of reflections.
    std::vector<std::pair<double, float>> paths{{120, 1.0F}, {129, 0.8F}};
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> sign(-1, 1);
    for (int reflection = 0; reflection < 60; ++reflection) {
        const double after = 12 + reflection * 3.1;
        paths.emplace_back(120 + after,
                           0.5F * std::exp(-static_cast<float>(after) / 60) * sign(generator));
    }
    const auto found = findArrival(sweep(), room(sweep(), paths, 10), rate);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->delayMs, 120, 1.0);

    // An obstacle lets less through than a wall returns 30 ms later: the first one still wins.
    const auto blocked = findArrival(sweep(), room(sweep(), {{80, 0.6F}, {110, 1.0F}}, 20), rate);
    ASSERT_TRUE(blocked);
    EXPECT_NEAR(blocked->delayMs, 80, 1.0);

    // A recording driven far into clipping.
    auto clipped = room(sweep(), {{200, 6.0F}}, 20);
    std::transform(clipped.begin(), clipped.end(), clipped.begin(),
                   [](float sample) { return std::clamp(sample, -1.0F, 1.0F); });
    const auto loud = findArrival(sweep(), clipped, rate);
    ASSERT_TRUE(loud);
    EXPECT_NEAR(loud->delayMs, 200, 1.0);
}

TEST(ArrivalEstimate, RefusesWhatItCannotHear) {
    const std::vector<float> silence(48000);
    EXPECT_FALSE(findArrival(sweep(), silence, rate));
    // Noise alone, and a sweep buried far under it.
    EXPECT_FALSE(findArrival(sweep(), room(sweep(), {}, 0), rate));
    EXPECT_FALSE(findArrival(sweep(), room(sweep(), {{100, 1}}, -40), rate));
    // A recording shorter than the signal, and no signal at all.
    EXPECT_FALSE(findArrival(sweep(), std::vector<float>(1000, 0.1F), rate));
    EXPECT_FALSE(findArrival({}, room(sweep(), {{100, 1}}, 20), rate));
}

TEST(MeasurementSignal, SweepsAtTheLevelAskedWithoutAClickAtEitherEnd) {
    const auto signal = measurementSweep(rate, 0.3, 0.5F);
    ASSERT_EQ(signal.size(), 14400U);
    const auto peak =
        std::abs(*std::max_element(signal.begin(), signal.end(),
                                   [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    EXPECT_NEAR(peak, 0.5F, 0.01F);
    EXPECT_LT(std::fabs(signal.front()), 1e-3F);
    EXPECT_LT(std::fabs(signal.back()), 1e-3F);
    EXPECT_TRUE(measurementSweep(rate, 0, 0.5F).empty());
}

} // namespace
} // namespace echomesh
