/*
 * Runs one measurement take: it records an input, plays a sound on an output meanwhile, and works
 * out how many milliseconds into the recording the sound began. The calling thread turns a private
 * mainloop until each step's condition holds, and the stream callbacks fire inside those turns,
 * sharing one Run with it. The steps have a fixed order: connect, record a little, open the
 * output, then compare the two streams' clocks until the sound and its tail are over.
 */
#include "Services/PulseAudio/SoundProbe.h"

#include "Runtime/ProgramLog.h"

#include <algorithm>
#include <memory>
#include <pulse/pulseaudio.h>
#include <string>

namespace echomesh {

namespace {

struct MainloopFree {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextEnd {
    void operator()(pa_context* context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
// Callbacks go first: they point at a Run on the caller's stack and must not be entered while the
// stream is taken down.
struct StreamEnd {
    void operator()(pa_stream* stream) const {
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};

// What the callbacks fill in, on the probe's own loop.
struct Run {
    std::vector<float> recording;
    const std::vector<float>* sound = nullptr;
    // Counts the samples handed to the stream, the silence after the sound included, so it runs
    // past the sound's length.
    std::size_t played = 0;
    bool failed = false;
};

void onRead(pa_stream* stream, std::size_t, void* userdata) {
    auto& run = *static_cast<Run*>(userdata);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0) {
            run.failed = true;
            return;
        }
        // Zero bytes means an empty buffer, which must not be dropped. A hole has a null pointer
        // but a real length, and does need the drop below.
        if (bytes == 0) {
            return;
        }
        const auto frames = bytes / sizeof(float);
        // Zeros in place of a hole keep sample positions in step with the stream's time; skipping
        // it would move everything after it forward.
        if (data == nullptr) {
            run.recording.insert(run.recording.end(), frames, 0.0F); // a hole: silence
        } else {
            const auto* samples = static_cast<const float*>(data);
            run.recording.insert(run.recording.end(), samples, samples + frames);
        }
        pa_stream_drop(stream);
    }
}

void onWrite(pa_stream* stream, std::size_t bytes, void* userdata) {
    auto& run = *static_cast<Run*>(userdata);
    // After the sound, silence: the stream keeps its timing until the take ends.
    std::vector<float> chunk(bytes / sizeof(float), 0.0F);
    // The min keeps this unsigned subtraction from wrapping once played has passed the sound's
    // end. With 1000 samples, 800 played and room for 512, 200 are left to copy, 312 stay silent
    // and played becomes 1312.
    const auto left = run.sound->size() - std::min(run.played, run.sound->size());
    const auto taken = std::min(left, chunk.size());
    std::copy_n(run.sound->begin() + static_cast<long>(run.played), taken, chunk.begin());
    run.played += chunk.size();
    // Without a free callback the library copies the data, so the local chunk may go when this
    // returns.
    if (pa_stream_write(stream, chunk.data(), chunk.size() * sizeof(float), nullptr, 0,
                        PA_SEEK_RELATIVE) < 0) {
        run.failed = true;
    }
}

} // namespace

std::optional<ProbeTake>
SoundProbe::playAndRecord(const std::string& sink, const std::string& source,
                          const std::vector<float>& sound, std::uint32_t rate,
                          std::chrono::milliseconds tail, std::chrono::milliseconds timeout) {
    if (sound.empty() || rate == 0) {
        return std::nullopt;
    }
    // One deadline for the whole take, connecting included, not a new one for each step.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Destruction runs backwards through the declarations: the streams, the context, then the loop
    // they depend on.
    const std::unique_ptr<pa_mainloop, MainloopFree> loop(pa_mainloop_new());
    const std::unique_ptr<pa_context, ContextEnd> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Echomesh measurement"));
    // A take that fails says where in the log, unless it was cancelled: the measurement only
    // counts it as not heard.
    bool timedOut = false;
    const auto failed = [&](const char* step) -> std::optional<ProbeTake> {
        if (!cancelled_) {
            logLine(std::string("a measurement take on ") + sink + " failed: " + step + " (" +
                    (timedOut ? "no answer within the take's time"
                              : pa_strerror(pa_context_errno(context.get()))) +
                    ")");
        }
        return std::nullopt;
    };
    if (pa_context_connect(context.get(), server_.empty() ? nullptr : server_.c_str(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return failed("the sound server could not be reached");
    }
    // Turns the loop until `done` holds; false when something failed, time ran out or the take
    // was cancelled.
    Run run;
    run.sound = &sound;
    // `done` is asked before anything else, so a condition met on the last turn counts even if the
    // time has just run out.
    const auto turnUntil = [&](const auto& done) {
        while (!done()) {
            const auto state = pa_context_get_state(context.get());
            timedOut = std::chrono::steady_clock::now() > deadline;
            if (run.failed || cancelled_ || !PA_CONTEXT_IS_GOOD(state) || timedOut) {
                return false;
            }
            // At most 5 ms asleep, so that the deadline and a cancel are seen.
            if (pa_mainloop_prepare(loop.get(), 5000) < 0 || pa_mainloop_poll(loop.get()) < 0 ||
                pa_mainloop_dispatch(loop.get()) < 0) {
                return false;
            }
        }
        return true;
    };
    if (!turnUntil([&] { return pa_context_get_state(context.get()) == PA_CONTEXT_READY; })) {
        return failed("the sound server could not be reached");
    }

    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, 1};
    // At 48000 Hz this is 480 samples of 4 bytes, 1920 bytes.
    const auto tenMs = static_cast<std::uint32_t>(pa_usec_to_bytes(10000, &spec));
    // The timing flags keep pa_stream_get_time supplied with interpolated positions, from which
    // the start is estimated below.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    const std::unique_ptr<pa_stream, StreamEnd> input(
        pa_stream_new(context.get(), "Echomesh measurement input", &spec, nullptr));
    const pa_buffer_attr inputBuffer{UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX, tenMs};
    pa_stream_set_read_callback(input.get(), onRead, &run);
    if (pa_stream_connect_record(input.get(), source.empty() ? nullptr : source.c_str(),
                                 &inputBuffer, flags) < 0) {
        return failed("the input could not be opened");
    }
    const auto ready = [](pa_stream* stream) {
        return pa_stream_get_state(stream) == PA_STREAM_READY;
    };
    // A moment of the room before the sound, so that its start is inside the recording.
    if (!turnUntil([&] { return ready(input.get()) && run.recording.size() >= rate / 5; })) {
        return failed("the input did not record");
    }

    const std::unique_ptr<pa_stream, StreamEnd> output(
        pa_stream_new(context.get(), "Echomesh measurement output", &spec, nullptr));
    // A target length of 50 ms, 9600 bytes at 48000 Hz; the server picks the sizes given as
    // UINT32_MAX.
    const pa_buffer_attr outputBuffer{UINT32_MAX, 5 * tenMs, UINT32_MAX, UINT32_MAX, UINT32_MAX};
    pa_stream_set_write_callback(output.get(), onWrite, &run);
    if (pa_stream_connect_playback(output.get(), sink.c_str(), &outputBuffer, flags, nullptr,
                                   nullptr) < 0) {
        return failed("the output could not be opened");
    }
    // While the sound plays, where in the recording its first sample went out: the input's
    // position now, less how far into the sound the output is now.
    const double soundUs = 1e6 * static_cast<double>(sound.size()) / rate;
    // For example, 24000 samples at 48000 Hz are 500000 µs, and a tail of 300 ms moves the end to
    // 800000 µs.
    const double endUs = soundUs + 1000.0 * static_cast<double>(tail.count());
    std::vector<double> starts;
    pa_usec_t playedUs = 0;
    // Serves as the condition of turnUntil and collects readings as it is asked. A stream that has
    // no time to tell yet counts as not finished, not as a failure.
    const auto finished = [&] {
        pa_usec_t recordedUs = 0;
        if (!ready(output.get()) || pa_stream_get_time(output.get(), &playedUs) < 0 ||
            pa_stream_get_time(input.get(), &recordedUs) < 0) {
            return false;
        }
        // The first 20 ms and the tail give no readings. With 450000 µs recorded and 200000 µs
        // played, the start is put at 250 ms.
        if (playedUs > 20000 && static_cast<double>(playedUs) < soundUs) {
            starts.push_back((static_cast<double>(recordedUs) - static_cast<double>(playedUs)) /
                             1000.0);
        }
        return static_cast<double>(playedUs) >= endUs;
    };
    if (!turnUntil(finished)) {
        return failed(ready(output.get()) ? "the sound did not play to its end"
                                          : "the output did not start");
    }
    // A sound of 20 ms or less ends here, as no position can lie between the two limits above.
    if (starts.empty()) {
        return failed("the output never told how far it played");
    }
    std::sort(starts.begin(), starts.end());
    // The middle reading, so that a few odd ones do not move the result; of four readings it is
    // the third smallest.
    return ProbeTake{std::move(run.recording), starts[starts.size() / 2]};
}

} // namespace echomesh
