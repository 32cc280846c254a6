/*
 * Fills a simulated audio hardware with a fixed set of devices and a template for mixes, then
 * gives some of those devices a place in a simulated room. The UID strings are the only link
 * between the two functions, so a UID changed in one has to change in the other.
 */
#include "Services/Simulated/DemoDevices.h"

namespace echomesh {

void addDemoDevices(SimulatedAudioHardware& hardware) {
    // This ID is kept because the default output is chosen by object ID, not by UID.
    const auto speakers = hardware.addDevice(SimulatedAudioHardware::outputDevice(
        "demo.builtin", "Built-in Audio Analog Stereo", TransportType::builtIn, 48000));
    hardware.addDevice(SimulatedAudioHardware::outputDevice("demo.usb", "USB Audio DAC",
                                                            TransportType::usb, 44100));
    hardware.addDevice(SimulatedAudioHardware::outputDevice("demo.hdmi", "DELL U2720Q",
                                                            TransportType::hdmi, 48000));
    auto headphones = SimulatedAudioHardware::outputDevice("demo.bluetooth", "WH-1000XM4",
                                                           TransportType::bluetooth, 48000);
    headphones.bluetoothAddress = "00:1B:66:DE:A0:01";
    headphones.batteryLevel = 64;
    hardware.addDevice(std::move(headphones));
    hardware.addDevice(SimulatedAudioHardware::outputDevice("demo.airplay", "Living Room",
                                                            TransportType::airPlay, 44100));
    auto microphone = SimulatedAudioHardware::outputDevice("demo.microphone", "USB Microphone",
                                                           TransportType::usb, 48000);
    // With no output stream, the simulation refuses the device as a mix member and passes it over
    // when it picks a default output.
    microphone.outputStreams = 0;
    microphone.inputStreams = 1;
    hardware.addDevice(std::move(microphone));
    hardware.makeDefaultOutput(speakers);

    auto& mix = hardware.aggregateTemplate();
    // In frames; creating a mix adds its largest sync offset to this.
    mix.latency = 32;
    // The mix has a volume of its own, as the sound server's combined sink has.
    mix.volumes = SimulatedDevice{}.volumes;
    mix.muted = false;
    mix.safetyOffset = 16;
    mix.bufferFrameSizeRange = AudioValueRange{256, 4096};
}

void placeDemoDevices(SimulatedRoom& room) {
    room.place("demo.builtin", 3);
    room.place("demo.usb", 9);
    room.place("demo.hdmi", 42);
    room.place("demo.bluetooth", 214);
}

} // namespace echomesh
