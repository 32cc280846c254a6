#include "Support/ToneCheck.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <thread>

namespace echomesh::testing {

namespace {

using namespace std::chrono_literals;

// The root mean square of a raw recording of signed 16-bit samples, from 0 to 1.
double rmsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t offset = 0; offset + 1 < bytes.size(); offset += 2) {
        const auto low = static_cast<std::uint8_t>(bytes[offset]);
        const auto high = static_cast<std::uint8_t>(bytes[offset + 1]);
        const auto sample =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        sum += static_cast<double>(sample) * sample;
        ++count;
    }
    return count == 0 ? 0 : std::sqrt(sum / static_cast<double>(count)) / 32768.0;
}

} // namespace

std::map<std::string, double> loudnessOfTone(const PrivateSoundServer& server,
                                             const std::vector<std::string>& sinks) {
    std::vector<pid_t> recorders;
    for (const auto& sink : sinks) {
        recorders.push_back(server.spawn({"parec", "--latency-msec=20", "-d", sink + ".monitor",
                                          "--format=s16le", "--rate=48000", "--channels=2", "--raw",
                                          server.folder() + "/" + sink + ".raw"},
                                         server.folder() + "/" + sink + ".parec.log"));
    }
    // The recorders connect on their own time; the tone must not start before them.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto outputs = server.pactl({"list", "short", "source-outputs"});
        if (std::count(outputs.begin(), outputs.end(), '\n') >=
            static_cast<std::ptrdiff_t>(sinks.size())) {
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    server.run(
        {"sh", "-c", "sox -q -n -r 48000 -c 2 -b 16 -t wav - synth 1 sine 440 vol 0.5 | paplay"},
        10s);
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
