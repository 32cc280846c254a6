/*
 * Measures how much later one output sounds than another by recording real audio on a private
 * sound server. The rig routes the near sink to the left channel of a meter and a late sink,
 * through an added delay, to the right. Clicks played to a sink or a mix are recorded from the
 * meter, and each click on the left is searched for on the right to get its lag. The sinks and
 * loopbacks must be up before a measurement, so adding a late member waits for sound to arrive.
 * Two helpers then sum up a series of lags.
 */
#include "Support/ArrivalCheck.h"

#include "Support/Recording.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace echomesh::testing {

using namespace std::chrono_literals;

namespace {

// Loud enough to be a click, far above what resampling leaves between them.
constexpr int clickThreshold = 3000;

// Looks at the left channel only and returns frame numbers. A loud frame opens a new click if more
// than half a second has passed since the last loud one, 24000 frames at 48000 Hz. The swings
// within a click therefore count once, while clicks a second apart stay separate.
std::vector<std::size_t> clickStarts(const std::vector<std::int16_t>& stereo, unsigned rate) {
    std::vector<std::size_t> starts;
    const auto frames = stereo.size() / 2;
    std::size_t lastLoud = 0;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        if (std::abs(stereo[2 * frame]) <= clickThreshold) {
            continue;
        }
        if (starts.empty() || frame - lastLoud > rate / 2) {
            starts.push_back(frame);
        }
        // Moved on at every loud frame, so the gap is counted from the end of a click and not from
        // its start.
        lastLoud = frame;
    }
    return starts;
}

} // namespace

// Slides a short piece of the left channel along the right one and takes the shift where the two
// multiply to the largest sum. A positive lag means that the right channel is later. The reach of
// 450 ms each way is under half the one second between the rig's clicks, so a click is not matched
// with its neighbour.
std::vector<double> rightChannelLagsMs(const std::vector<std::int16_t>& stereo, unsigned rate) {
    const auto frames = static_cast<long>(stereo.size() / 2);
    const long reach = static_cast<long>(rate) * 450 / 1000;
    // The click itself: a few ms of the left channel from just before its start.
    const long before = static_cast<long>(rate) / 1000;
    // At 48000 Hz the piece is 192 frames long and begins 48 frames before the click.
    const long length = static_cast<long>(rate) * 4 / 1000;
    std::vector<double> lags;
    for (const auto start : clickStarts(stereo, rate)) {
        const long from = static_cast<long>(start) - before;
        // Clicks too near either end are left out, because the search would read outside the
        // recording. The result can therefore hold fewer lags than there were clicks.
        if (from - reach < 0 || from + length + reach >= frames) {
            continue;
        }
        double best = 0;
        long bestLag = 0;
        for (long lag = -reach; lag <= reach; ++lag) {
            double sum = 0;
            for (long frame = from; frame < from + length; ++frame) {
                sum += static_cast<double>(stereo[static_cast<std::size_t>(2 * frame)]) *
                       stereo[static_cast<std::size_t>(2 * (frame + lag) + 1)];
            }
            // Starting from 0, only a positive match counts, so a silent right channel yields no
            // lag instead of a lag of 0.
            if (sum > best) {
                best = sum;
                bestLag = lag;
            }
        }
        if (best > 0) {
            // From frames to milliseconds: 1440 frames at 48000 Hz are 30 ms.
            lags.push_back(1000.0 * static_cast<double>(bestLag) / rate);
        }
    }
    return lags;
}

// The meter has to exist before a loopback can play into it, so both sinks are added first.
ArrivalRig::ArrivalRig(PrivateSoundServer& server, unsigned delayMs) : server_(server) {
    server_.addSink({nearSink, recordingRate, {{"device.description", nearSink}}});
    server_.addSink({"arrival_meter", recordingRate, {}});
    // Both paths to the meter hold the sound back alike: their delay cancels out.
    loop(std::string(nearSink) + ".monitor", "arrival_meter", 60, "front-left");
    addLateMember(farSink, delayMs);
}

// The sound goes from the sink to a second one that stands for the room, held back by delayMs, and
// from there to the meter's right channel. The extra 60 ms of that last step matches the left
// path, which leaves delayMs as the difference.
void ArrivalRig::addLateMember(const std::string& sink, unsigned delayMs) {
    const std::string delayed = sink + "_room";
    server_.addSink({sink, recordingRate, {{"device.description", sink}}});
    server_.addSink({delayed, recordingRate, {}});
    loop(sink + ".monitor", delayed, delayMs, "");
    loop(delayed + ".monitor", "arrival_meter", 60, "front-right");
    waitUntilBothArrive(sink);
}

void ArrivalRig::loop(const std::string& source, const std::string& sink, unsigned latencyMs,
                      const std::string& channel) const {
    // The latency is asked for and capped at the same figure, to hold the loopback at the delay
    // wanted.
    std::vector<std::string> arguments{"load-module",
                                       "module-loopback",
                                       "source=" + source,
                                       "sink=" + sink,
                                       "latency_msec=" + std::to_string(latencyMs),
                                       "max_latency_msec=" + std::to_string(latencyMs)};
    if (!channel.empty()) {
        // One channel of the meter each, mixed into nothing else.
        arguments.insert(arguments.end(), {"channels=1", "channel_map=" + channel, "remix=false"});
    }
    server_.pactl(arguments);
}

// Plays a tone to both sinks and looks for it on both channels of the meter, up to ten times,
// ending at the first recording that has both.
void ArrivalRig::waitUntilBothArrive(const std::string& lateSink) const {
    // A session manager links the loopbacks in its own time, later on a loaded machine.
    const auto path = server_.folder() + "/arrival-check.raw";
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Counted before the recorder starts, because the loopbacks are recorders too; one more
        // than this means that ours is running.
        const auto running = recordingCount(server_);
        const auto recorder = startRecorder(server_, "arrival_meter.monitor", path);
        waitForRecorders(server_, running + 1);
        // Both tones are started in the background so that they sound together, and wait holds the
        // shell until they are done. At half volume they peak near 16000, well over the click
        // threshold.
        server_.run({"sh", "-c",
                     std::string("for sink in ") + nearSink + " " + lateSink +
                         "; do sox -q -n -r 48000 -c 2 -b 16 -t wav - synth 0.3 sine 1000 vol "
                         "0.5 | paplay -d $sink & done; wait"},
                    10s);
        std::this_thread::sleep_for(400ms);
        server_.interrupt(recorder, 5s);
        const auto recording = readRawSamples(path);
        bool left = false;
        bool right = false;
        for (std::size_t sample = 0; sample < recording.size(); ++sample) {
            (sample % 2 == 0 ? left : right) |= std::abs(recording[sample]) > clickThreshold;
        }
        if (left && right) {
            return;
        }
    }
}

// Plays one click per second: 0.002 s of tone and 0.998 s of silence. The first is followed by
// seconds - 1 repeats, so 5 seconds give 5 clicks.
std::vector<double> ArrivalRig::farLagsMs(const std::string& sink, int seconds) const {
    const auto path = server_.folder() + "/arrival.raw";
    // The rig's loopbacks record too.
    const auto running = recordingCount(server_);
    const auto recorder = startRecorder(server_, "arrival_meter.monitor", path);
    waitForRecorders(server_, running + 1);
    server_.run({"sh", "-c",
                 "sox -q -n -r 48000 -c 2 -b 16 -t wav - synth 0.002 sine 1000 vol 0.8 pad 0 "
                 "0.998 repeat " +
                     std::to_string(seconds - 1) + " | paplay -d " + sink},
                std::chrono::seconds(seconds + 10));
    // The last click is still on its way through the loopbacks.
    std::this_thread::sleep_for(600ms);
    server_.interrupt(recorder, 5s);
    return rightChannelLagsMs(readRawSamples(path), recordingRate);
}

// Makes a mix of the two sinks with the near one as its primary, plays the clicks to the mix
// itself, and takes it down again afterwards. With an offset that fits the rig's delay, the lags
// should come out near 0.
std::vector<double> ArrivalRig::lagsInMix(AudioDeviceManager& manager, const std::string& lateSink,
                                          std::uint32_t lateOffsetMs, int seconds) const {
    SyncOffsets offsets;
    if (lateOffsetMs > 0) {
        offsets.emplace(lateSink, lateOffsetMs);
    }
    const auto mix = manager.createMultiOutputDevice({nearSink, lateSink}, nearSink, offsets);
    auto lags = farLagsMs(*manager.stringProperty(mix, kAudioDevicePropertyDeviceUID), seconds);
    manager.destroyMultiOutputDevice(mix);
    return lags;
}

// Takes the last count values, or all of them if there are fewer, which leaves out the start while
// the delay is still settling. For an even number it gives the upper of the middle two: of 1, 2, 3
// and 4 it returns 3.
std::optional<double> medianOfLast(const std::vector<double>& values, std::size_t count) {
    if (values.empty()) {
        return std::nullopt;
    }
    std::vector<double> last(values.end() - static_cast<long>(std::min(count, values.size())),
                             values.end());
    std::sort(last.begin(), last.end());
    return last[last.size() / 2];
}

// Finds the click from which all later lags stay within the tolerance; a lag outside it starts the
// search again. With a tolerance of 10, the lags 80, 5, 40, 3, 2 give 3, not 1. If the last lag is
// outside, or there are none, the result is nullopt. The index stands for seconds because the
// clicks are a second apart.
std::optional<int> settleSeconds(const std::vector<double>& lagsMs, double toleranceMs) {
    std::optional<int> settled;
    for (std::size_t click = 0; click < lagsMs.size(); ++click) {
        if (std::fabs(lagsMs[click]) > toleranceMs) {
            settled.reset();
        } else if (!settled) {
            settled = static_cast<int>(click);
        }
    }
    return settled;
}

} // namespace echomesh::testing
