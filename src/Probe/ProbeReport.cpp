/*
 * Writes a plain-text report on the audio devices: the default output, each output with its
 * properties, and then the remaining devices the hardware lists. The outputs are fetched once and
 * serve all three parts, first to find the default and last to tell which listed devices are left
 * over. Names and uids pass through terminalSafe before they enter the text. A value that cannot
 * be read does not stop the report.
 */
#include "Probe/ProbeReport.h"

#include "Runtime/OutsideText.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace echomesh {

namespace {

// Rounds to the given number of digits: 11.678 with 2 gives "11.68", and 44100 with 0 gives
// "44100". Text beyond 63 characters is cut off.
std::string decimal(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// The query has to succeed and also answer yes; a device whose query fails is reported as fixed.
bool volumeSettable(AudioHardware& hardware, AudioObjectID device) {
    bool settable = false;
    return hardware.isPropertySettable(device, outputAddress(kAudioDevicePropertyVolumeScalar),
                                       settable) == noErr &&
           settable;
}

} // namespace

std::string probeReport(const AudioDeviceManager& manager) {
    std::ostringstream out;
    const auto outputs = manager.allOutputDevices();
    const auto defaultID = manager.defaultOutputDeviceID();

    // Without a default ID the test fails for every device, and the search ends at outputs.end()
    // just as for an ID that is not listed. The branches below therefore look at defaultID again
    // to tell the two apart.
    const auto defaultDevice =
        std::find_if(outputs.begin(), outputs.end(),
                     [&](const auto& device) { return defaultID && device.id == *defaultID; });
    out << "Default output: ";
    if (defaultDevice != outputs.end()) {
        out << terminalSafe(defaultDevice->name) << " (" << terminalSafe(defaultDevice->uid)
            << ")\n";
    } else if (defaultID) {
        // The default exists but is not among the outputs, so its name is asked for by ID, with
        // "?" if there is none.
        out << terminalSafe(
                   manager.stringProperty(*defaultID, kAudioObjectPropertyName).value_or("?"))
            << " (not an ordinary output)\n";
    } else {
        out << "none\n";
    }

    out << "\nOutputs (" << outputs.size() << "):\n";
    for (const auto& device : outputs) {
        out << "  " << terminalSafe(device.name) << "\n"
            << "    uid:       " << terminalSafe(device.uid) << "\n"
            << "    transport: " << device.transportLabel() << " (" << rawValue(device.group())
            << ")\n"
            << "    rate:      " << decimal(device.nominalSampleRate, 0) << " Hz\n"
            << "    latency:   " << decimal(manager.reportedLatencyMs(device.id), 2) << " ms\n"
            << "    volume:    "
            << (volumeSettable(manager.hardware(), device.id) ? "adjustable" : "fixed") << "\n";
    }

    // Everything the hardware lists that is not an output: inputs, and multi-output devices.
    AudioPropertyValue listed;
    // Collected before printing, because the heading gives their number first.
    std::vector<std::string> others;
    // If the list cannot be read or holds another type, others stays empty and the report ends
    // with a count of 0.
    if (manager.hardware().getPropertyData(kAudioObjectSystemObject, kAudioHardwareDevicesAddress,
                                           listed) == noErr) {
        if (const auto* ids = std::get_if<std::vector<AudioObjectID>>(&listed)) {
            for (const auto id : *ids) {
                const bool isOutput =
                    std::any_of(outputs.begin(), outputs.end(),
                                [id](const auto& device) { return device.id == id; });
                if (!isOutput) {
                    // Each entry reads "name (uid, transport)", with "?" for a missing name or
                    // uid. The text from the device is passed through terminalSafe here, so the
                    // loop below prints it as it is.
                    others.push_back(
                        terminalSafe(
                            manager.stringProperty(id, kAudioObjectPropertyName).value_or("?")) +
                        " (" +
                        terminalSafe(manager.stringProperty(id, kAudioDevicePropertyDeviceUID)
                                         .value_or("?")) +
                        ", " + std::string(transportLabel(manager.transportType(id))) + ")");
                }
            }
        }
    }
    out << "\nOther devices (" << others.size() << "):\n";
    for (const auto& other : others) {
        out << "  " << other << "\n";
    }
    return out.str();
}

} // namespace echomesh
