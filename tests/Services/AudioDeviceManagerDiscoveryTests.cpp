/*
 * Runs an AudioDeviceManager against simulated hardware and checks its device lists, lookups,
 * property reads, buffer and volume writes, and change listeners. The tests set up devices, inject
 * failures or odd values, call the manager, then look at its answer or at the calls the hardware
 * recorded. Failed reads show up as empty lists, missing values or defaults. Listener handlers go
 * through the fixture's loop, so they run when the test turns it.
 */
#include "Services/SimulatedHardwareFixture.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Reduces a list to its UIDs in order, so one matcher checks both which devices are listed and
// their sequence.
std::vector<std::string> uidsOf(const std::vector<AudioDevice>& devices) {
    std::vector<std::string> uids;
    for (const auto& device : devices) {
        uids.push_back(device.uid);
    }
    return uids;
}

class Discovery : public SimulatedHardwareTest {};

TEST_F(Discovery, ListsOutputDevicesInHardwareOrderWithTheirProperties) {
    const auto usb = addOutput("usb-dac", "USB DAC", TransportType::usb, 96000);
    hardware.addDevice(SimulatedAudioHardware::inputOnlyDevice("mic", "Microphone"));
    const auto speakers = addOutput("speakers", "Speakers", TransportType::builtIn, 44100);
    // Combines both outputs so that the hardware holds a multi-output device too, which the output
    // list must leave out.
    const auto aggregate = manager.createMultiOutputDevice({"usb-dac", "speakers"}, "usb-dac");

    const auto devices = manager.allOutputDevices();

    ASSERT_THAT(uidsOf(devices), ElementsAre("usb-dac", "speakers"));
    EXPECT_EQ(devices[0].id, usb);
    EXPECT_EQ(devices[0].name, "USB DAC");
    EXPECT_EQ(devices[0].transportType, TransportType::usb);
    EXPECT_EQ(devices[0].nominalSampleRate, 96000);
    EXPECT_EQ(devices[0].batteryLevel, std::nullopt);
    EXPECT_EQ(devices[1].id, speakers);
    EXPECT_EQ(devices[1].nominalSampleRate, 44100);
    // The inputs are a list of their own.
    const auto inputs = manager.allInputDevices();
    ASSERT_THAT(uidsOf(inputs), ElementsAre("mic"));
    EXPECT_EQ(inputs[0].name, "Microphone");

    // Lookups by UID still find what the list leaves out.
    EXPECT_EQ(manager.deviceIDForUID("mic"), hardware.deviceWithUID("mic"));
    // The test did not choose the UID of the multi-output device, so it is read back from the
    // device before the lookup.
    EXPECT_EQ(
        manager.deviceIDForUID(*manager.stringProperty(aggregate, kAudioDevicePropertyDeviceUID)),
        aggregate);
    EXPECT_EQ(manager.deviceIDForUID("absent"), std::nullopt);
}

TEST_F(Discovery, DeviceListFailuresGiveNothing) {
    addOutput("speakers", "Speakers");

    // Reading the list takes two steps, its size and then its data. This fails the first; the
    // second is failed separately below.
    hardware.failFunction(Function::getPropertyDataSize, kAudioHardwareNotRunningError);
    EXPECT_THAT(manager.allOutputDevices(), IsEmpty());
    EXPECT_EQ(manager.deviceIDForUID("speakers"), std::nullopt);

    // The size answers, the read does not.
    hardware.clearFailures();
    hardware.failFunction(Function::getPropertyData, kAudioHardwareUnspecifiedError);
    EXPECT_THAT(manager.allOutputDevices(), IsEmpty());
    EXPECT_EQ(manager.deviceIDForUID("speakers"), std::nullopt);

    // The same device is listed again once reads succeed, so a failure leaves no lasting mark on
    // the manager.
    hardware.clearFailures();
    EXPECT_THAT(uidsOf(manager.allOutputDevices()), ElementsAre("speakers"));
}

// A device is dropped when its output streams, name or UID cannot be read, but stays with a
// default when just the rate or transport type fails.
TEST_F(Discovery, UnreadableDevicePropertiesFollowTheFailureTable) {
    const auto noStreams = addOutput("no-streams", "No streams");
    const auto noName = addOutput("no-name", "No name");
    const auto nullName = addOutput("null-name", "Null name");
    const auto noUID = addOutput("no-uid", "No UID");
    const auto wrongTypeUID = addOutput("wrong-uid", "Wrong UID");
    const auto noRate = addOutput("no-rate", "No rate", TransportType::usb, 96000);
    const auto noTransport = addOutput("no-transport", "No transport", TransportType::usb);
    hardware.failAddress(outputAddress(kAudioDevicePropertyStreams),
                         kAudioHardwareUnknownPropertyError, noStreams);
    hardware.failAddress(globalAddress(kAudioObjectPropertyName), kAudioHardwareBadObjectError,
                         noName);
    // The read itself succeeds but holds no string, which drops the device as a failed read does.
    hardware.overrideProperty(nullName, globalAddress(kAudioObjectPropertyName), std::monostate{});
    hardware.failAddress(globalAddress(kAudioDevicePropertyDeviceUID), kAudioHardwareBadObjectError,
                         noUID);
    // A number where a string belongs counts as unreadable, even though the hardware reports no
    // error.
    hardware.overrideProperty(wrongTypeUID, globalAddress(kAudioDevicePropertyDeviceUID),
                              std::uint32_t{42});
    hardware.failAddress(globalAddress(kAudioDevicePropertyNominalSampleRate),
                         kAudioHardwareUnknownPropertyError, noRate);
    hardware.failAddress(globalAddress(kAudioDevicePropertyTransportType),
                         kAudioHardwareUnknownPropertyError, noTransport);

    const auto devices = manager.allOutputDevices();

    ASSERT_THAT(uidsOf(devices), ElementsAre("no-rate", "no-transport"));
    // The device was added with 96000 Hz, so 48000 shows the default for a failed read and not the
    // device's own rate.
    EXPECT_EQ(devices[0].nominalSampleRate, 48000);
    EXPECT_EQ(devices[1].transportType, TransportType::unknown);
    // A device whose UID cannot be read is passed over by the lookup as well.
    EXPECT_EQ(manager.deviceIDForUID("no-uid"), std::nullopt);
}

TEST_F(Discovery, OddDataNeverBreaksTheList) {
    addOutput("empty-name", "");
    addOutput("long-name", std::string(10 * 1024, 'n'));
    struct RateCase {
        double reported;
        double listed;
    };
    // Negative, NaN and infinite rates are listed as 48000, while 0 is passed on as it is.
    const RateCase rates[] = {
        {0, 0},
        {-44100, 48000},
        {std::nan(""), 48000},
        {std::numeric_limits<double>::infinity(), 48000},
        {192000, 192000},
    };
    for (std::size_t index = 0; index < std::size(rates); ++index) {
        addOutput("rate-" + std::to_string(index), "Rate", TransportType::usb,
                  rates[index].reported);
    }
    // Two devices share one UID; their ids are what tells them apart below.
    const auto first = addOutput("twin", "First twin");
    const auto second = addOutput("twin", "Second twin");

    const auto devices = manager.allOutputDevices();

    // Two odd names, five rates and two twins make nine: odd data drops no device.
    ASSERT_EQ(devices.size(), 2 + std::size(rates) + 2);
    EXPECT_EQ(devices[0].name, "");
    EXPECT_EQ(devices[1].name.size(), 10U * 1024U);
    for (std::size_t index = 0; index < std::size(rates); ++index) {
        SCOPED_TRACE(rates[index].reported);
        // The rate devices follow the two odd names, hence the shift by 2.
        EXPECT_EQ(devices[2 + index].nominalSampleRate, rates[index].listed);
    }
    // Both twins are listed; a lookup by their UID finds the first.
    EXPECT_EQ(devices[devices.size() - 2].id, first);
    EXPECT_EQ(devices.back().id, second);
    EXPECT_EQ(manager.deviceIDForUID("twin"), first);
}

TEST_F(Discovery, StringAndTransportReads) {
    const auto hdmi = addOutput("hdmi-1", "Monitor", TransportType::hdmi);
    EXPECT_EQ(manager.stringProperty(hdmi, kAudioDevicePropertyDeviceUID), "hdmi-1");
    EXPECT_EQ(manager.stringProperty(hdmi, kAudioObjectPropertyName), "Monitor");
    // The transport type is readable but is no string, so a string read gives none instead of a
    // converted number.
    EXPECT_EQ(manager.stringProperty(hdmi, kAudioDevicePropertyTransportType), std::nullopt);
    // No device has the id 999; reads of it answer none or unknown.
    EXPECT_EQ(manager.stringProperty(999, kAudioDevicePropertyDeviceUID), std::nullopt);
    EXPECT_EQ(manager.transportType(hdmi), TransportType::hdmi);
    EXPECT_EQ(manager.transportType(999), TransportType::unknown);
}

TEST_F(Discovery, DefaultOutputReads) {
    EXPECT_EQ(manager.defaultOutputDeviceID(), std::nullopt); // the hardware says 0
    const auto speakers = addOutput("speakers", "Speakers");
    hardware.makeDefaultOutput(speakers);
    EXPECT_EQ(manager.defaultOutputDeviceID(), speakers);
    // A failed read gives none, just as the id 0 above does, although a default device is still
    // set.
    hardware.failAddress(kAudioHardwareDefaultOutputDeviceAddress, kAudioHardwareNotRunningError);
    EXPECT_EQ(manager.defaultOutputDeviceID(), std::nullopt);
}

TEST_F(Discovery, LatencyAddsTheThreeTermsOverTheRate) {
    const auto device = addOutput("dac", "DAC");
    hardware.changeDevice(device, [](auto& state) {
        state.latency = 32;
        state.safetyOffset = 16;
        state.bufferFrameSize = 512;
    });
    // 32 + 16 + 512 = 560 frames, and at 48000 frames a second that is 11.6667 ms.
    EXPECT_NEAR(manager.reportedLatencyMs(device), 11.6667, 1e-4);
    EXPECT_DOUBLE_EQ(manager.reportedLatencyMs(device), 560.0 / 48000.0 * 1000.0);

    // A failed term counts as 0; a failed rate read counts as 48 kHz.
    hardware.failAddress(outputAddress(kAudioDevicePropertySafetyOffset),
                         kAudioHardwareUnknownPropertyError);
    hardware.failAddress(globalAddress(kAudioDevicePropertyNominalSampleRate),
                         kAudioHardwareUnknownPropertyError);
    // Without the 16 frames of the safety offset, 544 are left; the rate read fails as well, so
    // 48000 is assumed.
    EXPECT_DOUBLE_EQ(manager.reportedLatencyMs(device), 544.0 / 48000.0 * 1000.0);
    hardware.clearFailures();

    // A rate that is read but unusable gives a latency of 0, unlike a failed read, which falls
    // back to 48 kHz.
    for (const double rate : {0.0, -48000.0, std::nan("")}) {
        hardware.changeDevice(device, [rate](auto& state) { state.nominalSampleRate = rate; });
        EXPECT_EQ(manager.reportedLatencyMs(device), 0) << rate;
    }

    // Terms near 2^32 add up without wrapping round.
    hardware.changeDevice(device, [](auto& state) {
        state.nominalSampleRate = 48000;
        state.latency = state.safetyOffset = state.bufferFrameSize = 0xFFFFFFFFU;
    });
    // The sum of the three terms needs more than 32 bits. 48 frames last one millisecond, so the
    // division gives about 268435456 ms; the factor 3.0 keeps the expected value itself in
    // floating point.
    EXPECT_DOUBLE_EQ(manager.reportedLatencyMs(device), 3.0 * 0xFFFFFFFFU / 48.0);
    EXPECT_EQ(manager.reportedLatencyMs(999), 0);
}

TEST_F(Discovery, BufferSizeIsTheMinimumButAtLeast256Frames) {
    struct Case {
        double minimum;
        std::optional<std::uint32_t> written;
    };
    // Fractions round up and small results are raised to 256: 255.5 gives 256, 300.25 gives 301. A
    // minimum that is zero, negative, not finite or beyond 32 bits writes nothing; 4294967295 is
    // the last value that fits.
    const Case cases[] = {
        {14, 256},
        {255.5, 256},
        {256, 256},
        {1024, 1024},
        {300.25, 301}, // whole frames, never below the minimum
        {4294967295.0, 4294967295U},
        {0, std::nullopt},
        {-14, std::nullopt},
        {std::nan(""), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {4294967296.0, std::nullopt},
        {1e300, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.minimum);
        const auto device = addOutput("dac", "DAC");
        hardware.changeDevice(device, [&](auto& state) {
            // The upper end of the range sets no limit: the case of 4294967295 is still written in
            // full, far above 8192.
            state.bufferFrameSizeRange = AudioValueRange{testCase.minimum, 8192};
        });
        manager.minimizeBufferSize(device);
        // Devices from earlier passes stay in the hardware, all with the same UID, so the writes
        // are picked out by this device's id.
        const auto writes = writesTo(device, outputAddress(kAudioDevicePropertyBufferFrameSize));
        if (testCase.written) {
            EXPECT_THAT(writes, ElementsAre(AudioPropertyValue{*testCase.written}));
        } else {
            EXPECT_THAT(writes, IsEmpty());
        }
    }
}

TEST_F(Discovery, BufferSizeIsLeftAloneWhenTheRangeCannotBeRead) {
    const auto device = addOutput("dac", "DAC");
    hardware.failAddress(outputAddress(kAudioDevicePropertyBufferFrameSizeRange),
                         kAudioHardwareUnknownPropertyError);
    manager.minimizeBufferSize(device);
    hardware.clearFailures();
    // The read now succeeds but gives a single number instead of a range, which must not be taken
    // for the minimum.
    hardware.overrideProperty(device, outputAddress(kAudioDevicePropertyBufferFrameSizeRange),
                              14.0);
    manager.minimizeBufferSize(device);
    // No property at all may have been written, neither after the failed read nor after the one of
    // the wrong type.
    EXPECT_THAT(hardware.calls(Function::setPropertyData), IsEmpty());
}

TEST_F(Discovery, VolumeIsClampedAndWrittenToElementsZeroOneTwoWhateverTheyAnswer) {
    const auto device = addOutput("dac", "DAC");
    // Element 1 fails for lack of the property and element 2 refuses because it is not settable,
    // so the three writes end in three different ways.
    hardware.failAddress(outputAddress(kAudioDevicePropertyVolumeScalar, 1),
                         kAudioHardwareUnknownPropertyError);
    hardware.changeDevice(device, [](auto& state) { state.volumes.at(2).settable = false; });

    for (const auto& [given, written] :
         {std::pair{1.5F, 1.0F}, std::pair{-0.2F, 0.0F}, std::pair{0.25F, 0.25F}}) {
        SCOPED_TRACE(given);
        // Drops the calls of the previous pass, so the indexes 0 to 2 below belong to this volume.
        hardware.clearCalls();
        manager.setDeviceVolume(device, given);
        const auto calls = hardware.calls(Function::setPropertyData);
        // All three writes are tried, in element order, although the second one fails.
        ASSERT_EQ(calls.size(), 3U);
        for (std::uint32_t element = 0; element < 3; ++element) {
            EXPECT_EQ(calls[element].address,
                      outputAddress(kAudioDevicePropertyVolumeScalar, element));
            EXPECT_EQ(calls[element].value, AudioPropertyValue{written});
        }
        EXPECT_EQ(calls[0].status, noErr);
        EXPECT_EQ(calls[1].status, kAudioHardwareUnknownPropertyError);
        EXPECT_EQ(calls[2].status, kAudioHardwareIllegalOperationError);
        EXPECT_EQ(hardware.device(device)->volumes.at(0).scalar, written);
    }
    // Still at its starting value after three rounds, since every write to this element was
    // refused.
    EXPECT_EQ(hardware.device(device)->volumes.at(2).scalar, 1.0F);
}

TEST_F(Discovery, ListenerHandlerRunsOnTheLoopOncePerReportAfterTheCallbackReturned) {
    int runs = 0;
    // The handle holds the callback that is registered with the hardware, so the test can call it
    // directly as the hardware would.
    const auto handle = manager.addDeviceListListener([&runs] { ++runs; });
    ASSERT_EQ(hardware.listenerCount(), 1U);

    // The hardware's callback only hands the handler on; it never runs it itself.
    const AudioObjectPropertyAddress devices = kAudioHardwareDevicesAddress;
    (*handle)(1, &devices);
    EXPECT_EQ(runs, 0);
    loop.runPending();
    EXPECT_EQ(runs, 1);

    // Reports are not merged: two of them before the loop turns give two runs, taking the count
    // from 1 to 3.
    hardware.reportDeviceListChange();
    hardware.reportDeviceListChange();
    EXPECT_EQ(runs, 1);
    loop.runPending();
    EXPECT_EQ(runs, 3);

    // Creating and destroying a multi-output device are device-list changes too.
    addOutput("a", "A");
    addOutput("b", "B");
    loop.runPending();
    const auto aggregate = manager.createMultiOutputDevice({"a", "b"}, "a");
    manager.destroyMultiOutputDevice(aggregate);
    // Both changes have been reported by now, but their runs wait for the loop, which then brings
    // the count to 7.
    EXPECT_EQ(runs, 5);
    loop.runPending();
    EXPECT_EQ(runs, 7);
}

TEST_F(Discovery, ListenerRemovalNeedsTheVeryHandle) {
    int runs = 0;
    const auto handle = manager.addDeviceListListener([&runs] { ++runs; });
    // Copies the function into a shared pointer of its own, so it behaves alike but is a different
    // object.
    const auto lookalike = std::make_shared<
        const std::function<void(std::uint32_t, const AudioObjectPropertyAddress*)>>(*handle);

    // Handles are matched by identity, so the copy removes nothing; a caller has to keep the
    // handle it was given.
    manager.removeDeviceListListener(lookalike);
    EXPECT_EQ(hardware.listenerCount(), 1U);
    manager.removeDeviceListListener(handle);
    EXPECT_EQ(hardware.listenerCount(), 0U);

    hardware.reportDeviceListChange();
    loop.runPending();
    EXPECT_EQ(runs, 0);
}

TEST_F(Discovery, FailedListenerRegistrationIsSilent) {
    hardware.failFunction(Function::addPropertyListenerBlock, kAudioHardwareNotRunningError);
    // The caller gets a handle even though the registration failed, and nothing in it tells of the
    // failure.
    const auto handle = manager.addDeviceListListener([] {});
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(hardware.listenerCount(), 0U);
    // Removing a handle that was never registered must pass quietly, since the caller cannot know
    // that.
    manager.removeDeviceListListener(handle);
}

} // namespace
} // namespace echomesh
