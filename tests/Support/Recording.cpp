/*
 * Records sources of a private server with `parec` and reads the raw files back as samples. A test
 * starts its recorders, waits until the server lists them, plays its sound, interrupts them and
 * only then reads the files.
 */
#include "Support/Recording.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace echomesh::testing {

using namespace std::chrono_literals;

pid_t startRecorder(const PrivateSoundServer& server, const std::string& source,
                    const std::string& path) {
    // Without a short latency pipewire-pulse sends nothing for a while, and PulseAudio silence.
    return server.spawn({"parec", "--latency-msec=20", "-d", source, "--format=s16le",
                         "--rate=" + std::to_string(recordingRate), "--channels=2", "--raw", path},
                        path + ".log");
}

std::size_t recordingCount(const PrivateSoundServer& server) {
    const auto outputs = server.pactl({"list", "short", "source-outputs"});
    // The short listing has one line for each recording, so newlines are counted.
    return static_cast<std::size_t>(std::count(outputs.begin(), outputs.end(), '\n'));
}

void waitForRecorders(const PrivateSoundServer& server, std::size_t count) {
    // Gives up silently after 100 waits of 50 ms, about 5 s, so a missing recorder shows only in
    // the results.
    for (int attempt = 0; attempt < 100 && recordingCount(server) < count; ++attempt) {
        std::this_thread::sleep_for(50ms);
    }
}

std::vector<std::int16_t> readRawSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples;
    samples.reserve(bytes.size() / 2);
    // An odd last byte, half a sample, is dropped.
    for (std::size_t offset = 0; offset + 1 < bytes.size(); offset += 2) {
        const auto low = static_cast<std::uint8_t>(bytes[offset]);
        const auto high = static_cast<std::uint8_t>(bytes[offset + 1]);
        // Little-endian: bytes 0x00 0x80 make 0x8000, which is -32768.
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8))));
    }
    return samples;
}

} // namespace echomesh::testing
