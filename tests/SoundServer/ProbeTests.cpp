#include "SoundServer/SoundServerFixture.h"

#include <gmock/gmock.h>

namespace echomesh::testing {
namespace {

using ::testing::HasSubstr;

class Probe : public SoundServerTest {};

TEST_P(Probe, PrintsWhatTheServerHas) {
    const auto report = server->run({ECHOMESH_PROBE_PATH, "--server", server->address()});
    EXPECT_THAT(report, HasSubstr("Default output: Built-in Audio Analog Stereo (" +
                                  std::string(builtIn) + ")"));
    EXPECT_THAT(report, HasSubstr("  Modi USB DAC\n    uid:       " + std::string(usbDAC) +
                                  "\n    transport: USB (Wired)\n    rate:      96000 Hz\n"));
    EXPECT_THAT(report, HasSubstr("transport: Bluetooth (Wireless)"));
    EXPECT_THAT(report, HasSubstr("USB Microphone (" + std::string(microphone) + ", USB)"));

    server->stop();
    EXPECT_THROW(server->run({ECHOMESH_PROBE_PATH, "--server", server->address()}),
                 std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Servers, Probe,
                         ::testing::Values(PrivateSoundServer::Kind::pulseAudio,
                                           PrivateSoundServer::Kind::pipeWire),
                         serverName);

} // namespace
} // namespace echomesh::testing
