/*
 * Builds small sets of simulated devices and compares the text probeReport makes from the manager
 * with the expected lines. The devices go into the simulated hardware first, since the report
 * reads them through the manager when it is called. The cases cover a mixed set, names with
 * control characters, and no devices.
 */
#include "Probe/ProbeReport.h"
#include "Services/SimulatedHardwareFixture.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::HasSubstr;

class ProbeReport : public SimulatedHardwareTest {};

TEST_F(ProbeReport, DescribesTheDefaultEveryOutputAndTheRest) {
    const auto dac = addOutput("usb-dac", "USB DAC", TransportType::usb, 96000);
    addOutput("speakers", "Speakers", TransportType::builtIn, 44100);
    hardware.addDevice(SimulatedAudioHardware::inputOnlyDevice("mic", "Microphone"));
    hardware.changeDevice(dac, [](auto& device) {
        // At 96000 Hz the 10.33 ms expected below are 992 frames: these 480 and 512 from the
        // device's other latency terms.
        device.latency = 480;
        // An element 0 that cannot be set is what turns the volume line into "fixed"; the speakers
        // keep theirs and read "adjustable".
        device.volumes.at(0).settable = false;
    });
    hardware.makeDefaultOutput(dac);

    const auto report = probeReport(manager);

    EXPECT_THAT(report, HasSubstr("Default output: USB DAC (usb-dac)\n"));
    EXPECT_THAT(report, HasSubstr("Outputs (2):\n  USB DAC\n    uid:       usb-dac\n"
                                  "    transport: USB (Wired)\n    rate:      96000 Hz\n"
                                  "    latency:   10.33 ms\n    volume:    fixed\n"));
    EXPECT_THAT(report, HasSubstr("  Speakers\n    uid:       speakers\n"
                                  "    transport: Built-in (Built-In)\n"));
    EXPECT_THAT(report, HasSubstr("volume:    adjustable"));
    EXPECT_THAT(report, HasSubstr("Other devices (1):\n  Microphone (mic, USB)\n"));
}

TEST_F(ProbeReport, PrintsEveryNameEscapedSoTheLayoutHolds) {
    // Printed raw, the line breaks would start lines that look like the report's own fields.
    const auto forged = addOutput("dac\nuid:       forged", "DAC\nDefault output: forged\x1b[2J");
    hardware.makeDefaultOutput(forged);
    hardware.addDevice(SimulatedAudioHardware::inputOnlyDevice("mic\r", "Mic\xff"));

    const auto report = probeReport(manager);

    EXPECT_THAT(report, HasSubstr("Default output: DAC\\nDefault output: forged\\x1B[2J "
                                  "(dac\\nuid:       forged)\n"));
    EXPECT_THAT(report, HasSubstr("  DAC\\nDefault output: forged\\x1B[2J\n"
                                  "    uid:       dac\\nuid:       forged\n"));
    EXPECT_THAT(report, HasSubstr("  Mic\\xFF (mic\\r, USB)\n"));
    // Searches the whole report, so a raw escape byte fails the test even outside the lines
    // matched above.
    EXPECT_EQ(report.find('\x1b'), std::string::npos);
}

TEST_F(ProbeReport, SaysSoWhenNothingIsThere) {
    // Empty sections keep their headings, with a count of 0.
    EXPECT_EQ(probeReport(manager), "Default output: none\n\nOutputs (0):\n\nOther devices (0):\n");
}

} // namespace
} // namespace echomesh
