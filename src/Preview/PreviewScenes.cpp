/*
 * Builds the situations in which the panel is rendered, each on simulated hardware of its own. A
 * scene first adds outputs to its PreviewWorld, then calls start, directly or through share, and
 * drives the resulting AppState with the calls a user's actions would lead to. Time moves only
 * when the scene runs the world's manual loop, so a scene can stop in the middle of an operation
 * or settle until nothing is waiting. Failures are planted in the hardware before the step that is
 * to meet them.
 */
#include "Preview/PreviewScenes.h"

namespace echomesh {

namespace {

// Speakers, a USB DAC at 44.1 kHz and Bluetooth headphones, the speakers the default output.
void threeOutputs(PreviewWorld& world) {
    const auto speakers =
        world.addOutput("builtin", "Built-in Audio Analog Stereo", TransportType::builtIn, 48000);
    world.addOutput("usb", "USB Audio DAC", TransportType::usb, 44100);
    world.addOutput("bt", "WH-1000XM4", TransportType::bluetooth, 48000);
    world.hardware.makeDefaultOutput(speakers);
}

// Starts a new AppState, so anything set on an earlier one carries over only through what the
// world itself keeps, such as defaults. The outputs named must have been added before.
void share(PreviewWorld& world, const std::vector<std::string>& uids) {
    auto& state = world.start();
    for (const auto& uid : uids) {
        state.toggle(uid);
    }
    // fuse returns while the operation is still waiting; settling carries it through to its
    // result.
    state.fuse();
    world.settle();
}

} // namespace

PreviewWorld::PreviewWorld() {
    // The mix's latency terms: (32 + 16 + 467) frames at 44.1 kHz read 11.68 ms.
    auto& mix = hardware.aggregateTemplate();
    mix.latency = 32;
    // The mix has a volume of its own, as the sound server's combined sink has.
    mix.volumes = SimulatedDevice{}.volumes;
    mix.muted = false;
    mix.safetyOffset = 16;
    // The lower bound is the 467 of the sum above; the upper bound plays no part in it.
    mix.bufferFrameSizeRange = AudioValueRange{467, 4096};
}

// The measurement holds a reference to the state and so goes first. The loop then runs what is
// still queued while the hardware, the stores and the other members exist.
PreviewWorld::~PreviewWorld() {
    measurement.reset();
    state.reset();
    loop.runUntilIdle();
}

AudioObjectID PreviewWorld::addOutput(const std::string& uid, const std::string& name,
                                      TransportType transport, double rate) {
    return hardware.addDevice(SimulatedAudioHardware::outputDevice(uid, name, transport, rate));
}

AppState& PreviewWorld::start(bool firstStart) {
    // Written before the state is created, so that the state finds it from the beginning.
    defaults.setBool(DefaultsKeys::welcomeShown, !firstStart);
    // The old measurement refers to the old state, which the next assignment destroys.
    measurement.reset();
    state = std::make_unique<AppState>(
        AppState::Services{manager, loop, defaults, notifier, center, mixRecords});
    measurement = std::make_unique<OffsetMeasurement>(*state, room, players);
    settle();
    return *state;
}

// Every build must leave state and measurement set, as the renderer dereferences both, and start
// does that. The name becomes part of the image's file name, so it has to be unique: "busy" gives
// busy-light.png and busy-dark.png. The pairs in opened are applied in order once the panel is
// loaded, and one that cannot be set ends the run with an error.
std::vector<PreviewScene> previewScenes() {
    return {
        {"first-start",
         [](PreviewWorld& world) {
             threeOutputs(world);
             world.start(true);
         }},
        {"no-outputs", [](PreviewWorld& world) { world.start(); }},
        {"one-output",
         [](PreviewWorld& world) {
             world.addOutput("builtin", "Built-in Audio Analog Stereo", TransportType::builtIn,
                             48000);
             world.start();
         }},
        // A desktop without a shortcuts portal (GNOME): the offer to add the hot key to its own.
        {"shortcut-offer",
         [](PreviewWorld& world) {
             threeOutputs(world);
             auto& state = world.start();
             // The outputs are chosen but not fused, so no mix is running behind the banner.
             state.toggle("builtin");
             state.toggle("usb");
         },
         {{"shortcutBanner", "shown"}}},
        // Speakers on two other computers, one of them in the mix with the laptop's own.
        {"other-rooms",
         [](PreviewWorld& world) {
             threeOutputs(world);
             // Named in Snapcast by someone else: shown as the text it is.
             world.addOutput("snapcast:kitchen", "<b>Kitchen</b> <img src=https://x.example/k.png>",
                             TransportType::unknown, 48000);
             // The part after the prefix contains colons of its own, unlike the kitchen's uid.
             world.addOutput("snapcast:02:42:ac:11:00:02", "raspberrypi", TransportType::unknown,
                             48000);
             share(world, {"builtin", "snapcast:kitchen"});
         },
         {{"otherRooms", "visible"}, {"otherRooms", "on"}}},
        // Headsets that report their battery, one of them low.
        {"battery-levels",
         [](PreviewWorld& world) {
             threeOutputs(world);
             auto buds = SimulatedAudioHardware::outputDevice("buds", "AirPods Pro",
                                                              TransportType::bluetoothLE, 48000);
             // The earbuds are completed before they are added; the headphones are already in the
             // hardware and have to be altered through changeDevice.
             buds.bluetoothAddress = "AC:90:85:00:00:01";
             buds.batteryLevel = 12;
             world.hardware.addDevice(buds);
             world.hardware.changeDevice(*world.hardware.deviceWithUID("bt"), [](auto& device) {
                 device.bluetoothAddress = "00:1B:66:AA:BB:CC";
                 // A fractional level, where the earbuds have a whole one, so the scene also
                 // covers how the panel writes a fraction.
                 device.batteryLevel = 85.9F;
             });
             world.start();
         }},
        // Three saved mixes, one of them playing; one named by a user who likes markup.
        {"named-mixes",
         [](PreviewWorld& world) {
             threeOutputs(world);
             auto& state = world.start();
             state.toggle("builtin");
             state.toggle("bt");
             // Each save takes the choice as it stands: first builtin and bt, then usb as well,
             // and last usb and bt, after builtin is toggled a second time.
             state.saveMix("Living room");
             state.toggle("usb");
             state.saveMix("<i>Party</i> & friends");
             state.toggle("builtin");
             // The escapes are a middle dot and an o with umlaut, so one name goes beyond ASCII.
             state.saveMix("Schreibtisch \u00b7 Kopfh\u00f6rer");
             state.playMix("Living room");
             world.settle();
         }},
        {"named-mixes-editing",
         [](PreviewWorld& world) {
             threeOutputs(world);
             auto& state = world.start();
             state.toggle("builtin");
             state.toggle("bt");
             state.saveMix("Living room");
             state.toggle("usb");
             state.saveMix("Desk");
         },
         {{"namedMixes", "editing"}, {"namedMixes", "naming"}}},
        // The headphones went; the mix played on without them, and they are back.
        {"kept-playing",
         [](PreviewWorld& world) {
             threeOutputs(world);
             // share replaces this state with a new one, which finds the setting through the
             // world's stores.
             world.start().setKeepPlaying(true);
             share(world, {"builtin", "usb", "bt"});
             const auto headphones = *world.hardware.deviceWithUID("bt");
             world.hardware.removeDevice(headphones);
             // Settling here lets the mix deal with the loss first; otherwise the removal and the
             // return could be taken in together.
             world.settle();
             // The same uid as before, so that the output counts as the one that left.
             world.addOutput("bt", "WH-1000XM4", TransportType::bluetooth, 48000);
             world.settle();
         }},
        {"two-ready-sync-note",
         [](PreviewWorld& world) {
             threeOutputs(world);
             auto& state = world.start();
             state.toggle("builtin");
             state.toggle("bt");
         }},
        {"busy",
         [](PreviewWorld& world) {
             threeOutputs(world);
             // share would not do here, because it settles and the wait would be over.
             auto& state = world.start();
             state.toggle("builtin");
             state.toggle("usb");
             state.fuse(); // left in its wait
         }},
        {"mix-active",
         [](PreviewWorld& world) {
             threeOutputs(world);
             share(world, {"builtin", "usb", "bt"});
             world.state->setVolume("usb", 0.5F);
             world.state->setMixVolume(0.7F);
             // One member is no longer listed; its banner is dismissed to show the card alone.
             world.hardware.removeDevice(*world.hardware.deviceWithUID("bt"));
             // The disconnect event has to come in before it is cleared; cleared earlier, it could
             // still appear afterwards.
             world.settle();
             world.state->setDisconnectEvent(std::nullopt);
         }},
        {"mix-sync-offsets",
         [](PreviewWorld& world) {
             threeOutputs(world);
             // Set before there is a mix, so the offset is already known when share creates it.
             world.start().setSyncOffset("bt", 180);
             share(world, {"builtin", "usb", "bt"});
         },
         {{"aggregateCard", "syncOpen"}}},
        {"mix-sync-offset-pending",
         [](PreviewWorld& world) {
             threeOutputs(world);
             share(world, {"builtin", "usb", "bt"});
             // The server did not answer the new mix: the offset waits for it.
             world.hardware.failFunction(SimulatedAudioHardware::Function::createAggregateDevice,
                                         kAudioHardwareNotRunningError);
             world.state->setSyncOffset("bt", 180);
             world.settle();
         },
         {{"aggregateCard", "syncOpen"}}},
        {"mix-measuring",
         [](PreviewWorld& world) {
             threeOutputs(world);
             share(world, {"builtin", "usb", "bt"});
             world.measurement->start();
             // The second output's first take.
             world.loop.advance(std::chrono::milliseconds(6500));
         },
         {{"aggregateCard", "syncOpen"}}},
        {"mix-measured",
         [](PreviewWorld& world) {
             threeOutputs(world);
             // The two places lie 186 - 4 = 182 apart; usb keeps whatever the room gives an output
             // that was not placed.
             world.room.place("builtin", 4);
             world.room.place("bt", 186);
             share(world, {"builtin", "usb", "bt"});
             world.measurement->start();
             world.settle();
         },
         {{"aggregateCard", "syncOpen"}}},
        {"disconnect-three-member-mix",
         [](PreviewWorld& world) {
             threeOutputs(world);
             share(world, {"builtin", "usb", "bt"});
             // Two of the three members, builtin and usb, are still there after this.
             world.hardware.removeDevice(*world.hardware.deviceWithUID("bt"));
             world.settle();
         }},
        {"disconnect-two-member-mix",
         [](PreviewWorld& world) {
             threeOutputs(world);
             share(world, {"usb", "bt"});
             // Only usb is left of this mix; the default output, builtin, was never a member.
             world.hardware.removeDevice(*world.hardware.deviceWithUID("bt"));
             world.settle();
         }},
        {"error",
         [](PreviewWorld& world) {
             threeOutputs(world);
             // Planted before share, so the very first attempt to create the mix fails.
             world.hardware.failFunction(SimulatedAudioHardware::Function::createAggregateDevice,
                                         kAudio_ParamError);
             share(world, {"builtin", "usb"});
         }},
        {"long-list",
         [](PreviewWorld& world) {
             threeOutputs(world);
             // With the three outputs above this makes twelve, hdmi1 to hdmi9 being the added
             // ones.
             for (int index = 1; index <= 9; ++index) {
                 world.addOutput("hdmi" + std::to_string(index),
                                 "Monitor " + std::to_string(index) + " HDMI", TransportType::hdmi,
                                 48000);
             }
             world.start();
         }},
        {"server-not-reachable",
         [](PreviewWorld& world) {
             threeOutputs(world);
             auto& state = world.start();
             state.toggle("builtin");
             // The server goes away only after the state is up and an output is chosen, so the
             // scene shows a loss and not a failed start.
             world.hardware.setServerReachable(false);
             world.loop.runPending();
         }},
    };
}

} // namespace echomesh
