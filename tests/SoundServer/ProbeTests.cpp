/*
 * Runs the program at ECHOMESH_PROBE_PATH against the fixture's private server and matches
 * fragments of the text it prints. The fragments include indentation and line breaks, so a change
 * in the report's layout fails here as well as a wrong value.
 */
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

    // The stop comes last because the report above needs a running server. A run without one has
    // to surface as an exception, not as an empty report.
    server->stop();
    EXPECT_THROW(server->run({ECHOMESH_PROBE_PATH, "--server", server->address()}),
                 std::runtime_error);
}

TEST_P(Probe, PrintsHostileDescriptionsEscaped) {
    // A newline that would forge a line, a terminal command, and (where the server lets it
    // through) bytes that are not UTF-8.
    std::string description = "Evil\nDefault output: forged\x1b[2J";
    if (GetParam() == PrivateSoundServer::Kind::pipeWire) {
        description += "\xff";
    }
    server->addSink({"hostile_sink", 48000, {{"device.description", description}}});
    ASSERT_TRUE(runUntil([&] { return listed("hostile_sink"); }));

    const auto report = server->run({ECHOMESH_PROBE_PATH, "--server", server->address()});
    // The doubled backslashes stand for literal ones: the single byte 0x1B is expected as the four
    // characters \x1B, with upper-case hex digits.
    std::string expected = "  Evil\\nDefault output: forged\\x1B[2J";
    if (GetParam() == PrivateSoundServer::Kind::pipeWire) {
        expected += "\\xFF";
    }
    EXPECT_THAT(report, HasSubstr(expected + "\n    uid:       hostile_sink\n"));
    // The leading newline matters, since the escaped text legitimately contains the same words in
    // mid-line.
    EXPECT_EQ(report.find("\nDefault output: forged"), std::string::npos);
    EXPECT_EQ(report.find('\x1b'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Servers, Probe, bothServers(), serverName);

} // namespace
} // namespace echomesh::testing
