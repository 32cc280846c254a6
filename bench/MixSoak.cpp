// Plays through mixes such as Echomesh makes for as long as asked, on a private server, while
// the offsets change every 3 s and a member leaves and comes back every tenth change: a 48 kHz
// output that sets the mix's clock, a 96 kHz one (a USB DAC) and a Bluetooth-like one that
// sounds late. The server must answer every second throughout.
// Usage: echomesh_mix_soak pulseaudio|pipewire [minutes]

#include "Runtime/ManualMainLoop.h"
#include "Services/AudioDeviceManager.h"
#include "Services/PulseAudio/PulseAudioHardware.h"
#include "Support/PrivateSoundServer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using echomesh::AudioDeviceManager;
using echomesh::AudioManagerError;
using echomesh::AudioObjectID;
using echomesh::testing::PrivateSoundServer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const PrivateSoundServer::Sink clockOutput{
    "soak_speakers", 48000, {{"device.description", "Speakers"}, {"device.bus", "pci"}}};
const PrivateSoundServer::Sink fastOutput{
    "soak_dac", 96000, {{"device.description", "USB DAC"}, {"device.bus", "usb"}}};
const PrivateSoundServer::Sink lateOutput{
    "soak_headphones", 48000, {{"device.description", "Headphones"}, {"device.bus", "bluetooth"}}};

bool answers(const PrivateSoundServer& server) {
    try {
        return server.pactl({"info"}).find("Server Name") != std::string::npos;
    } catch (const std::exception&) {
        return false;
    }
}

void printLogTail(const PrivateSoundServer& server) {
    for (const auto* name : {"/pulseaudio-0.log", "/pipewire-pulse-0.log"}) {
        std::ifstream log(server.folder() + name);
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        const auto from = lines.size() > 15 ? lines.size() - 15 : 0;
        for (auto line = from; line < lines.size(); ++line) {
            std::printf("  %s\n", lines[line].c_str());
        }
    }
}

class Soak {
  public:
    explicit Soak(PrivateSoundServer& server)
        : server_(server),
          hardware_(echomesh::PulseAudioHardware::Options{server.address(), 2s, 100ms}),
          manager_(hardware_, loop_) {
        server_.addSink(clockOutput);
        fastModule_ = server_.addSink(fastOutput);
        server_.addSink(lateOutput);
        waitUntilListed(fastOutput.name, true);
        waitUntilListed(lateOutput.name, true);
    }

    // One change of the offsets: a new mix takes the sound over, then the old one goes, as
    // Echomesh does it. Every tenth change the 96 kHz member leaves (the mix plays on without
    // it for a while, then is made without it); the next change brings it back.
    void change(int number) {
        if (number % 10 == 0) {
            server_.unloadModule(fastModule_);
            waitUntilListed(fastOutput.name, false);
            fastPresent_ = false;
            std::this_thread::sleep_for(1500ms);
        } else if (!fastPresent_) {
            fastModule_ = server_.addSink(fastOutput);
            waitUntilListed(fastOutput.name, true);
            fastPresent_ = true;
        }
        std::vector<std::string> members{clockOutput.name, lateOutput.name};
        if (fastPresent_) {
            members.push_back(fastOutput.name);
        }
        std::uniform_int_distribution<std::uint32_t> late(120, 300);
        std::uniform_int_distribution<std::uint32_t> early(0, 40);
        const echomesh::SyncOffsets offsets{{lateOutput.name, late(random_)},
                                            {clockOutput.name, early(random_)},
                                            {fastOutput.name, early(random_)}};
        try {
            const auto mix = manager_.createMultiOutputDevice(members, clockOutput.name, offsets);
            manager_.setDefaultOutputDevice(mix);
            if (mix_) {
                manager_.destroyMultiOutputDevice(*mix_);
            }
            mix_ = mix;
        } catch (const AudioManagerError& error) {
            ++failedChanges_;
            std::printf("change %d: %s\n", number, error.errorDescription().c_str());
        }
    }

    int failedChanges() const { return failedChanges_; }

  private:
    void waitUntilListed(const std::string& uid, bool listed) {
        const auto deadline = Clock::now() + 10s;
        while (manager_.deviceIDForUID(uid).has_value() != listed && Clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
    }

    PrivateSoundServer& server_;
    echomesh::ManualMainLoop loop_;
    echomesh::PulseAudioHardware hardware_;
    AudioDeviceManager manager_;
    std::uint32_t fastModule_ = 0;
    bool fastPresent_ = true;
    std::optional<AudioObjectID> mix_;
    std::minstd_rand random_{20261217};
    int failedChanges_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 ||
        (std::strcmp(argv[1], "pulseaudio") != 0 && std::strcmp(argv[1], "pipewire") != 0)) {
        std::fprintf(stderr, "usage: echomesh_mix_soak pulseaudio|pipewire [minutes]\n");
        return 2;
    }
    const auto kind = std::strcmp(argv[1], "pulseaudio") == 0 ? PrivateSoundServer::Kind::pulseAudio
                                                              : PrivateSoundServer::Kind::pipeWire;
    const auto minutes = argc > 2 ? std::stoi(argv[2]) : 10;
    PrivateSoundServer server(kind);
    Soak soak(server);
    soak.change(1);
    // Noise, as music is: every rate the mix's members play at is exercised.
    const auto player = server.spawn(
        {"sh", "-c",
         "sox -q -n -r 48000 -c 2 -b 16 -t raw - synth " + std::to_string(minutes * 60 + 60) +
             " pinknoise vol 0.3 | pacat --raw --rate=48000 --channels=2 --format=s16le"},
        server.folder() + "/player.log");
    const auto start = Clock::now();
    const auto end = start + std::chrono::minutes(minutes);
    int changes = 1;
    int silentSeconds = 0;
    auto nextChange = start + 3s;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(1s);
        if (!answers(server)) {
            ++silentSeconds;
            const auto second =
                std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
            std::printf("%s did not answer at %llds, after %d changes; its log ends:\n",
                        PrivateSoundServer::nameOf(kind), static_cast<long long>(second), changes);
            printLogTail(server);
            break;
        }
        if (Clock::now() >= nextChange) {
            soak.change(++changes);
            nextChange = Clock::now() + 3s;
        }
    }
    server.interrupt(player, 3s);
    std::printf("%s: %d changes in %d min, %d failed; the server %s\n",
                PrivateSoundServer::nameOf(kind), changes, minutes, soak.failedChanges(),
                silentSeconds == 0 ? "answered throughout" : "died");
    return silentSeconds == 0 ? 0 : 1;
}
