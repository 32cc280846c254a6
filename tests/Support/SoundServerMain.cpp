// echomesh-sound-server: a private sound server with the test devices, for trying things by
// hand. It prints how to reach the server and keeps it up until interrupted.

#include "Support/PrivateSoundServer.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {

// A signal handler may write only a few kinds of object; a volatile `sig_atomic_t` is one of them.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) {
    stopRequested = 1;
}

} // namespace

int main(int argc, char** argv) {
    using echomesh::testing::PrivateSoundServer;
    const std::string kind = argc > 1 ? argv[1] : "pulseaudio";
    if (argc > 2 || (kind != "pulseaudio" && kind != "pipewire")) {
        std::cerr << "Usage: echomesh-sound-server [pulseaudio|pipewire]\n";
        return 2;
    }
    // Installed before the server is made, so that Ctrl-C during the start does not kill this
    // process outright, which would skip the destructor and leave the temporary folder behind.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    try {
        // Lives inside the try block, so its destructor stops the daemons and removes the folder
        // before `main` returns, also when adding a device throws.
        PrivateSoundServer server(kind == "pipewire" ? PrivateSoundServer::Kind::pipeWire
                                                     : PrivateSoundServer::Kind::pulseAudio);
        for (const auto& sink : PrivateSoundServer::standardSinks()) {
            server.addSink(sink);
        }
        server.addInputOnlySource("usb_microphone", "USB Microphone");
        // The sink has to exist by now, so this follows the loop.
        server.setDefaultSink(PrivateSoundServer::standardSinks().front().name);
        std::cout << "A private " << PrivateSoundServer::nameOf(server.kind())
                  << " server is running with the test devices. In another terminal:\n"
                  << "  export PULSE_SERVER=" << server.address() << "\n"
                  << "Press Ctrl-C to stop it." << std::endl;
        while (!stopRequested) {
            // Sleeps until a signal has been handled, then the flag is looked at again.
            pause();
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
