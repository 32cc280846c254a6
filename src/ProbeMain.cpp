// echomesh-probe: prints what Echomesh sees on the sound server.

#include "Probe/ProbeReport.h"
#include "Runtime/ManualMainLoop.h"
#include "Services/PulseAudio/PulseAudioHardware.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr const char* usage = "Usage: echomesh-probe [--server ADDRESS]\n"
                              "Prints the outputs, transports, sample rates, latencies and the\n"
                              "default output that Echomesh sees on the sound server.\n";

} // namespace

// Exits with 0 after a report or a help request, 1 when no server answered and 2 for arguments it
// cannot use.
int main(int argc, char** argv) {
    echomesh::PulseAudioHardware::Options options;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--help" || argument == "-h") {
            std::cout << usage;
            return 0;
        }
        // `--server` as the last argument fails the bounds test and ends in the usage error. The
        // increment below steps over the address, so the loop does not read it as an option.
        if (argument == "--server" && index + 1 < argc) {
            options.server = argv[++index];
        } else {
            std::cerr << usage;
            return 2;
        }
    }

    echomesh::PulseAudioHardware hardware(options);
    if (!hardware.waitUntilConnected(std::chrono::seconds(3))) {
        std::cerr << "No sound server answered"
                  << (options.server.empty() ? "" : " at " + options.server)
                  << ". Is PulseAudio or PipeWire (with pipewire-pulse) running?\n";
        return 1;
    }
    // Nothing in `main` turns this loop, so the report shows what the manager knows straight after
    // its construction. Hardware and loop are declared before the manager and so are destroyed
    // after it.
    echomesh::ManualMainLoop loop;
    const echomesh::AudioDeviceManager manager(hardware, loop);
    std::cout << "Sound server: "
              << (options.server.empty() ? "the session's default" : options.server) << "\n"
              << echomesh::probeReport(manager);
    return 0;
}
