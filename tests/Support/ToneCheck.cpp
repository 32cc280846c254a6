/*
 * Measures which sinks a tone reaches. It records the monitors of the sinks, plays the tone to the
 * default output, ends the recorders and reduces each file to one number.
 */
#include "Support/ToneCheck.h"

#include "Support/Recording.h"

#include <chrono>
#include <cmath>

namespace echomesh::testing {

namespace {

using namespace std::chrono_literals;

// The root mean square of a raw recording, from 0 to 1.
double rmsOf(const std::string& path) {
    const auto samples = readRawSamples(path);
    double sum = 0;
    for (const auto sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    // An empty or missing recording counts as silence. A sine of amplitude 0.5 alone gives about
    // 0.354; silence recorded around it lowers that.
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0;
}

} // namespace

std::map<std::string, double> loudnessOfTone(const PrivateSoundServer& server,
                                             const std::vector<std::string>& sinks) {
    std::vector<pid_t> recorders;
    for (const auto& sink : sinks) {
        recorders.push_back(
            startRecorder(server, sink + ".monitor", server.folder() + "/" + sink + ".raw"));
    }
    waitForRecorders(server, sinks.size());
    server.run(
        {"sh", "-c", "sox -q -n -r 48000 -c 2 -b 16 -t wav - synth 1 sine 440 vol 0.5 | paplay"},
        10s);
    // The recorders must have ended before their files are read, or the last samples could be
    // absent.
    for (const auto recorder : recorders) {
        server.interrupt(recorder, 5s);
    }
    std::map<std::string, double> loudness;
    for (const auto& sink : sinks) {
        loudness[sink] = rmsOf(server.folder() + "/" + sink + ".raw");
    }
    return loudness;
}

} // namespace echomesh::testing
