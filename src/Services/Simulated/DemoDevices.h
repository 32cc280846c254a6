#pragma once

#include "Services/Simulated/SimulatedAudioHardware.h"
#include "Services/Simulated/SimulatedRoom.h"

namespace echomesh {

// A few outputs of every group for the demo mode: built-in speakers (the default output), a USB
// DAC at 44.1 kHz, an HDMI monitor, Bluetooth headphones with their battery level and an AirPlay
// speaker, and a USB
// microphone that is no output. Mixes made from them report a plausible latency.
void addDemoDevices(SimulatedAudioHardware& hardware);
// The demo's room: each output as late as such an output sounds; the AirPlay speaker is in
// another room and is not heard.
void placeDemoDevices(SimulatedRoom& room);

} // namespace echomesh
