/*
 * Checks how sinks and sources on a real server turn into AudioDevice values, and how default,
 * volume and multi-output requests travel back. Writes go through the manager or straight to the
 * hardware layer, and results are read both there and with pactl, so a value that is merely
 * remembered locally does not pass for one the server has. The last test compares the module list
 * before and after refused requests to show that they left nothing loaded.
 */
#include "SoundServer/SoundServerFixture.h"

#include <gmock/gmock.h>

namespace echomesh::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class Devices : public SoundServerTest {};

// The result points into the caller's vector, so that vector must outlive it and stay unmodified.
// An unknown UID gives null.
const AudioDevice* find(const std::vector<AudioDevice>& devices, const std::string& uid) {
    for (const auto& device : devices) {
        if (device.uid == uid) {
            return &device;
        }
    }
    return nullptr;
}

// Keeps the order of the devices, which the ordering check depends on.
std::vector<std::string> uidsOf(const std::vector<AudioDevice>& devices) {
    std::vector<std::string> uids;
    for (const auto& device : devices) {
        uids.push_back(device.uid);
    }
    return uids;
}

TEST_P(Devices, ListsOutputsWithTheirTransportsAndLeavesInputsOut) {
    // Every row of the transport table that a null sink can carry.
    const PrivateSoundServer::Sink extra[] = {
        {"firewire_out", 48000, {{"device.description", "FireWire"}, {"device.bus", "firewire"}}},
        {"thunderbolt_out", 48000, {{"device.description", "TB"}, {"device.bus", "thunderbolt"}}},
        {"pci_card", 48000, {{"device.description", "PCI card"}, {"device.bus", "pci"}}},
        {"dp_out",
         48000,
         {{"device.description", "DP"}, {"device.profile.description", "DisplayPort"}}},
        {"le_audio",
         48000,
         {{"device.description", "Buds"},
          {"device.bus", "bluetooth"},
          {"api.bluez5.profile", "bap-sink"}}},
        {"raop_sink", 44100, {{"device.description", "Living room"}, {"raop.ip", "192.0.2.7"}}},
        {"plain_null", 48000, {{"device.description", "Null Output"}}},
    };
    for (const auto& sink : extra) {
        server->addSink(sink);
    }
    // The sink added last is the one waited for, so the list is read after the server has been
    // asked for all of them.
    ASSERT_TRUE(runUntil([&] { return manager->deviceIDForUID("plain_null").has_value(); }));

    const auto devices = manager->allOutputDevices();
    struct Row {
        const char* uid;
        TransportType transport;
        double rate;
        const char* name;
    };
    // The first four rows come from the fixture's standard devices, the others from the sinks
    // above. The cases differ in what decides them: dp_out has no bus and is told by its profile
    // description, raop_sink by its raop.ip property, le_audio by its profile on top of the
    // bluetooth bus, and plain_null, with a description alone, counts as virtual.
    const Row rows[] = {
        {builtIn, TransportType::builtIn, 48000, "Built-in Audio Analog Stereo"},
        {usbDAC, TransportType::usb, 96000, "Modi USB DAC"},
        {headphones, TransportType::bluetooth, 44100, "Headphones"},
        {hdmi, TransportType::hdmi, 48000, "Monitor HDMI"},
        {"firewire_out", TransportType::firewire, 48000, "FireWire"},
        {"thunderbolt_out", TransportType::thunderbolt, 48000, "TB"},
        {"pci_card", TransportType::pci, 48000, "PCI card"},
        {"dp_out", TransportType::displayPort, 48000, "DP"},
        {"le_audio", TransportType::bluetoothLE, 48000, "Buds"},
        {"raop_sink", TransportType::airPlay, 44100, "Living room"},
        {"plain_null", TransportType::virtual_, 48000, "Null Output"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.uid);
        const auto* device = find(devices, row.uid);
        // Ends the test on a missing device, before the pointer is used below.
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->transportType, row.transport);
        EXPECT_EQ(device->nominalSampleRate, row.rate);
        EXPECT_EQ(device->name, row.name);
        // In Core Audio's numbering 0 is the unknown object and 1 the system object, so a device
        // needs an ID above both.
        EXPECT_GT(device->id, 1U);
    }
    // The server's order: sinks as they were made.
    const auto uids = uidsOf(devices);
    EXPECT_LT(std::find(uids.begin(), uids.end(), builtIn),
              std::find(uids.begin(), uids.end(), hdmi));

    EXPECT_THAT(uids, Not(Contains(microphone)));
    // The source is still known by its UID and can be asked for its name; it is just not offered
    // as an output.
    const auto microphoneID = manager->deviceIDForUID(microphone);
    ASSERT_TRUE(microphoneID);
    EXPECT_EQ(manager->stringProperty(*microphoneID, kAudioObjectPropertyName), "USB Microphone");
}

TEST_P(Devices, DefaultOutputAndVolumesReachTheServer) {
    EXPECT_EQ(manager->defaultOutputDeviceID(), idOf(builtIn));

    manager->setDefaultOutputDevice(idOf(usbDAC));
    EXPECT_EQ(manager->defaultOutputDeviceID(), idOf(usbDAC));
    EXPECT_THAT(server->pactl({"get-default-sink"}), HasSubstr(usbDAC));

    // Volumes are not waited for: the server has them a moment later.
    const auto serverVolume = [&](const std::string& left, const std::string& right) {
        // Polls until both channels show the expected text at the same moment, and returns false
        // if they never do.
        return runUntil([&] {
            const auto volume = server->pactl({"get-sink-volume", usbDAC});
            return volume.find("front-left: " + left) != std::string::npos &&
                   volume.find("front-right: " + right) != std::string::npos;
        });
    };
    // PulseAudio counts full volume as 65536, so 0.5 becomes 32768 on both channels.
    manager->setDeviceVolume(idOf(usbDAC), 0.5F);
    EXPECT_TRUE(serverVolume("32768 /  50%", "32768 /  50%"));

    // Element 2 is the second channel alone.
    const auto right = outputAddress(kAudioDevicePropertyVolumeScalar, 2);
    // Sets the right channel to 0.25 * 65536 = 16384; the left one must stay at 32768, which shows
    // that the write did not touch the whole sink.
    EXPECT_EQ(hardware->setPropertyData(idOf(usbDAC), right, 0.25F), noErr);
    EXPECT_TRUE(serverVolume("32768 /  50%", "16384 /  25%"));
    AudioPropertyValue value;
    EXPECT_EQ(hardware->getPropertyData(idOf(usbDAC), right, value), noErr);
    EXPECT_EQ(value, AudioPropertyValue{0.25F});
    bool settable = false;
    EXPECT_EQ(hardware->isPropertySettable(idOf(usbDAC), right, settable), noErr);
    EXPECT_TRUE(settable);

    // A third element does not exist on a stereo sink; bad values are refused.
    const auto third = outputAddress(kAudioDevicePropertyVolumeScalar, 3);
    EXPECT_EQ(hardware->setPropertyData(idOf(usbDAC), third, 0.5F),
              kAudioHardwareUnknownPropertyError);
    // NaN fails every ordinary range comparison, so it needs a refusal of its own.
    EXPECT_EQ(hardware->setPropertyData(idOf(usbDAC), right, std::nanf("")), kAudio_ParamError);
    // The microphone is a source, so it has no output volume to set, and the error is the one for
    // a missing property, not for a bad value.
    EXPECT_EQ(hardware->setPropertyData(idOf(microphone), right, 0.5F),
              kAudioHardwareUnknownPropertyError);

    // Latency reads never fail, whatever the server knows.
    const auto latency = manager->reportedLatencyMs(idOf(builtIn));
    EXPECT_GE(latency, 0);
    EXPECT_LT(latency, 10000);
}

TEST_P(Devices, RefusesHostileNamesAndForeignSinks) {
    const auto before = server->pactl({"list", "short", "modules"});

    // Names that would change the module arguments never reach the server.
    for (const std::vector<std::string>& members :
         {std::vector<std::string>{builtIn, "x slaves=" + std::string(usbDAC)},
          std::vector<std::string>{builtIn, std::string(usbDAC) + " sink_properties=a"}}) {
        try {
            manager->createMultiOutputDevice(members, builtIn);
            FAIL() << "created";
        } catch (const AudioManagerError& error) {
            EXPECT_EQ(error.kind(), AudioManagerError::Kind::deviceCreationFailed);
        }
    }
    // Built by hand and given straight to the hardware layer, so its own checks are tested without
    // the manager in front. Here the space in the UID would start a second module argument.
    AudioDictionary description{
        {{"name", std::string("Echomesh Multi-Output")},
         {"uid", std::string("evil sink_name=x")},
         {"subdevices",
          std::vector<AudioDictionary>{AudioDictionary{{{"uid", std::string(builtIn)}}},
                                       AudioDictionary{{{"uid", std::string(usbDAC)}}}}},
         {"stacked", std::int64_t{1}},
         {"master", std::string(builtIn)}}};
    AudioObjectID id = 0;
    EXPECT_EQ(hardware->createAggregateDevice(description, id), kAudio_ParamError);
    // With a well-formed UID in place, the refusal that follows can only come from the name, whose
    // quote could end a quoted argument early.
    description.entries["uid"] = std::string("com.echomesh.multioutput.ok");
    description.entries["name"] = std::string("Mix' module-null-sink");
    EXPECT_EQ(hardware->createAggregateDevice(description, id), kAudio_ParamError);

    // A member that does not exist is refused at once, before anything is loaded.
    EXPECT_THROW(manager->createMultiOutputDevice({builtIn, "not_there"}, builtIn),
                 AudioManagerError);
    // An identical listing shows that none of the refused requests loaded or removed a module.
    EXPECT_EQ(server->pactl({"list", "short", "modules"}), before);

    // Only what the combine module made can be destroyed.
    EXPECT_EQ(hardware->destroyAggregateDevice(idOf(usbDAC)), kAudioHardwareIllegalOperationError);
    EXPECT_EQ(hardware->destroyAggregateDevice(idOf(microphone)),
              kAudioHardwareIllegalOperationError);
    // An ID that belongs to no device gives a different error from a real device that may not be
    // destroyed, so callers can tell the two apart.
    EXPECT_EQ(hardware->destroyAggregateDevice(987654), kAudioHardwareBadObjectError);
    // The refused destroy must leave the real sink in place.
    EXPECT_TRUE(manager->deviceIDForUID(usbDAC));
}

INSTANTIATE_TEST_SUITE_P(Servers, Devices, bothServers(), serverName);

} // namespace
} // namespace echomesh::testing
