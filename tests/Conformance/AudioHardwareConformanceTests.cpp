/*
 * Checks the contract of AudioHardware: what reads and writes answer, when listeners are called,
 * and how multi-output devices and server restarts behave. The tests look up device ids by uid,
 * act through hardware() for the program's own calls and through the driver for changes made
 * elsewhere, then let runUntil() drive the loop until the effect shows. Refusals are kept in
 * tables of request and expected status. State carries over between the steps within a test, so
 * their order matters.
 */
#include "Conformance/AudioHardwareConformance.h"

#include <cmath>

#include <gmock/gmock.h>

namespace echomesh::testing {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Compares the selector alone, so a change counts whichever scope or element it was reported
// under.
bool heardSelector(const Heard& heard, AudioObjectPropertySelector selector) {
    return std::any_of(heard.addresses.begin(), heard.addresses.end(),
                       [selector](const auto& address) { return address.mSelector == selector; });
}

// Reads are answered only at the scope and element where a property lives; elsewhere the property
// counts as unknown, even though the device has it.
TEST_P(AudioHardwareConformance, ReadsFollowTheScopeAndElementRules) {
    const auto dac = idOf(HardwareDriver::dac);
    const auto microphone = idOf(HardwareDriver::microphone);
    // 0 is the unknown object and 1 the system object, so a real device has a higher id. The test
    // stops here if one is missing, as the later reads would say nothing.
    ASSERT_GT(dac, 1U);
    ASSERT_GT(microphone, 1U);
    EXPECT_THAT(deviceList(), Contains(idOf(HardwareDriver::speakers)));
    EXPECT_EQ(defaultOutput(), idOf(HardwareDriver::speakers));

    EXPECT_EQ(read(dac, globalAddress(kAudioDevicePropertyDeviceUID)),
              AudioPropertyValue{std::string(HardwareDriver::dac)});
    EXPECT_EQ(read(dac, globalAddress(kAudioObjectPropertyName)),
              AudioPropertyValue{std::string("Conformance DAC")});
    EXPECT_EQ(read(dac, globalAddress(kAudioDevicePropertyTransportType)),
              AudioPropertyValue{kAudioDeviceTransportTypeUSB});
    EXPECT_EQ(read(dac, globalAddress(kAudioDevicePropertyNominalSampleRate)),
              AudioPropertyValue{96000.0});

    // The size is in bytes, not in devices: three devices with ids of four bytes make 12.
    std::uint32_t size = 0;
    EXPECT_EQ(hardware().getPropertyDataSize(kAudioObjectSystemObject, kAudioHardwareDevicesAddress,
                                             size),
              noErr);
    EXPECT_EQ(size, deviceList().size() * sizeof(AudioObjectID));
    const auto streams = [&](AudioObjectID device, AudioObjectPropertyScope scope) {
        // Starts at 99 so that a call which returns noErr without writing the size fails the
        // checks for 0. A direction without streams is a successful answer of size 0, not an
        // error.
        std::uint32_t bytes = 99;
        EXPECT_EQ(
            hardware().getPropertyDataSize(device, {kAudioDevicePropertyStreams, scope, 0}, bytes),
            noErr);
        return bytes;
    };
    EXPECT_GT(streams(dac, kAudioObjectPropertyScopeOutput), 0U);
    EXPECT_EQ(streams(dac, kAudioObjectPropertyScopeInput), 0U);
    EXPECT_EQ(streams(microphone, kAudioObjectPropertyScopeOutput), 0U);
    EXPECT_GT(streams(microphone, kAudioObjectPropertyScopeInput), 0U);

    struct Case {
        AudioObjectID object;
        AudioObjectPropertyAddress address;
        OSStatus status;
    };
    // Volume exists on the DAC's output elements 0 and 2 but not on 3, which would be a third
    // channel. Latency is refused in the global scope and at element 1, name and sample rate in
    // the output scope. An object id nobody has gives the bad object error, which is kept apart
    // from an unknown property on a good object.
    const Case cases[] = {
        {dac, outputAddress(kAudioDevicePropertyLatency), noErr},
        {dac, outputAddress(kAudioDevicePropertySafetyOffset), noErr},
        {dac, outputAddress(kAudioDevicePropertyVolumeScalar, 0), noErr},
        {dac, outputAddress(kAudioDevicePropertyVolumeScalar, 2), noErr},
        {dac, outputAddress(kAudioDevicePropertyVolumeScalar, 3),
         kAudioHardwareUnknownPropertyError},
        {dac, globalAddress(kAudioDevicePropertyVolumeScalar), kAudioHardwareUnknownPropertyError},
        {dac, outputAddress(kAudioObjectPropertyName), kAudioHardwareUnknownPropertyError},
        {dac, outputAddress(kAudioDevicePropertyNominalSampleRate),
         kAudioHardwareUnknownPropertyError},
        {dac, globalAddress(kAudioDevicePropertyLatency), kAudioHardwareUnknownPropertyError},
        {dac, outputAddress(kAudioDevicePropertyLatency, 1), kAudioHardwareUnknownPropertyError},
        {dac, globalAddress(fourCharCode("zzzz")), kAudioHardwareUnknownPropertyError},
        {microphone, outputAddress(kAudioDevicePropertyVolumeScalar),
         kAudioHardwareUnknownPropertyError},
        {kAudioObjectSystemObject, globalAddress(kAudioObjectPropertyName),
         kAudioHardwareUnknownPropertyError},
        {kAudioObjectSystemObject, outputAddress(kAudioHardwarePropertyDevices),
         kAudioHardwareUnknownPropertyError},
        {987654, globalAddress(kAudioObjectPropertyName), kAudioHardwareBadObjectError},
    };
    for (const auto& [object, address, status] : cases) {
        // The object and address are printed because the loop goes on after a failure, and the
        // line number alone would not tell which row it was.
        EXPECT_EQ(statusOf(object, address), status) << object << " " << addressText(address);
    }
}

// Accepted writes come first and leave known values behind; the refused ones that follow are then
// checked to have changed nothing.
TEST_P(AudioHardwareConformance, WritesAnswerWithTheContractsStatuses) {
    const auto dac = idOf(HardwareDriver::dac);
    const auto microphone = idOf(HardwareDriver::microphone);
    const auto volumeOf = [](AudioObjectPropertyElement element) {
        return outputAddress(kAudioDevicePropertyVolumeScalar, element);
    };

    // Element 0 sets both channels at once, while a write to element 2 leaves channel 1 at 0.5.
    EXPECT_EQ(hardware().setPropertyData(dac, volumeOf(0), 0.5F), noErr);
    EXPECT_EQ(volume(dac, 1), 0.5F);
    EXPECT_EQ(volume(dac, 2), 0.5F);
    EXPECT_EQ(hardware().setPropertyData(dac, volumeOf(2), 0.25F), noErr);
    EXPECT_EQ(volume(dac, 1), 0.5F);
    EXPECT_EQ(volume(dac, 2), 0.25F);
    // Numbers out of range are accepted and clamped: 1.5 is stored as 1 and -0.2 as 0. Only NaN,
    // which has no nearest bound, is refused in the table below.
    EXPECT_EQ(hardware().setPropertyData(dac, volumeOf(1), 1.5F), noErr);
    EXPECT_EQ(volume(dac, 1), 1.0F);
    EXPECT_EQ(hardware().setPropertyData(dac, volumeOf(1), -0.2F), noErr);
    EXPECT_EQ(volume(dac, 1), 0.0F);
    const auto mute = outputAddress(kAudioDevicePropertyMute);
    // Muted first, then unmuted, so both values are seen to arrive and the DAC is left unmuted.
    for (const std::uint32_t muted : {1U, 0U}) {
        EXPECT_EQ(hardware().setPropertyData(dac, mute, muted), noErr);
        EXPECT_EQ(read(dac, mute), AudioPropertyValue{muted});
    }

    EXPECT_EQ(hardware().setPropertyData(kAudioObjectSystemObject,
                                         kAudioHardwareDefaultOutputDeviceAddress,
                                         std::uint32_t{dac}),
              noErr);
    EXPECT_EQ(defaultOutput(), dac);

    struct Case {
        AudioObjectID object;
        AudioObjectPropertyAddress address;
        AudioPropertyValue value;
        OSStatus status;
    };
    // A value of the wrong type gives the size error even where the byte count agrees, as with an
    // unsigned 1 for a float volume. Read-only properties give the illegal operation error. For
    // the default output the object written to is the system, which is good, so a microphone or an
    // unknown id as the value is a bad device, not a bad object.
    const Case refused[] = {
        {dac, volumeOf(1), std::nanf(""), kAudio_ParamError},
        {dac, volumeOf(1), std::uint32_t{1}, kAudioHardwareBadPropertySizeError},
        {dac, volumeOf(3), 0.5F, kAudioHardwareUnknownPropertyError},
        {dac, mute, 1.0F, kAudioHardwareBadPropertySizeError},
        {microphone, mute, std::uint32_t{1}, kAudioHardwareUnknownPropertyError},
        {microphone, volumeOf(0), 0.5F, kAudioHardwareUnknownPropertyError},
        {dac, globalAddress(kAudioObjectPropertyName), std::string("x"),
         kAudioHardwareIllegalOperationError},
        {dac, globalAddress(kAudioDevicePropertyDeviceUID), std::string("x"),
         kAudioHardwareIllegalOperationError},
        {987654, volumeOf(0), 0.5F, kAudioHardwareBadObjectError},
        {kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress,
         std::uint32_t{microphone}, kAudioHardwareBadDeviceError},
        {kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress, std::uint32_t{987654},
         kAudioHardwareBadDeviceError},
        {kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress, 1.0F,
         kAudioHardwareBadPropertySizeError},
        {kAudioObjectSystemObject, kAudioHardwareDevicesAddress, std::uint32_t{dac},
         kAudioHardwareIllegalOperationError},
    };
    for (const auto& [object, address, value, status] : refused) {
        EXPECT_EQ(hardware().setPropertyData(object, address, value), status)
            << object << " " << addressText(address) << " = " << propertyValueText(value);
    }
    // Channel 1 still has the 0 that -0.2 was clamped to, and the DAC is still the default: the
    // refused writes left no trace.
    EXPECT_EQ(volume(dac, 1), 0.0F);
    EXPECT_EQ(defaultOutput(), dac);

    const struct {
        AudioObjectID object;
        AudioObjectPropertyAddress address;
        bool settable;
    } settables[] = {
        {dac, volumeOf(0), true},
        {dac, mute, true},
        {kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress, true},
        {dac, globalAddress(kAudioObjectPropertyName), false},
        {kAudioObjectSystemObject, kAudioHardwareDevicesAddress, false},
    };
    for (const auto& [object, address, expected] : settables) {
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails
        // the row.
        bool answer = !expected;
        EXPECT_EQ(hardware().isPropertySettable(object, address, answer), noErr);
        EXPECT_EQ(answer, expected) << object << " " << addressText(address);
    }
    bool answer = false;
    // A property the device lacks is an error here, not a plain "not settable".
    EXPECT_EQ(hardware().isPropertySettable(microphone, volumeOf(0), answer),
              kAudioHardwareUnknownPropertyError);
}

// Follows listeners from registration to removal, with changes of the program's own and changes
// made elsewhere. Deliveries come through the driver's loop, so an expected one is awaited with
// runUntil() instead of being checked straight away.
TEST_P(AudioHardwareConformance, ListenersHearChangesFromAnywhereOnTheirQueue) {
    const auto dac = idOf(HardwareDriver::dac);
    const auto speakers = idOf(HardwareDriver::speakers);
    auto& loop = driver->loop();
    // A null block is refused although object and address are good; the next call turns this
    // round, with a good block on an object that does not exist.
    EXPECT_EQ(hardware().addPropertyListenerBlock(kAudioObjectSystemObject,
                                                  kAudioHardwareDevicesAddress, loop, nullptr),
              kAudio_ParamError);
    EXPECT_EQ(hardware().addPropertyListenerBlock(
                  987654, globalAddress(kAudioObjectPropertyName), loop,
                  std::make_shared<const ListenerFunction>([](std::uint32_t, const auto*) {})),
              kAudioHardwareBadObjectError);

    Heard list;
    Heard defaults;
    Heard dacVolumes;
    Heard speakersName;
    // This block is kept, unlike the others, because the listener is removed again further down.
    const auto listBlock = listen(kAudioObjectSystemObject, kAudioHardwareDevicesAddress, list);
    listen(kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress, defaults);
    // The wildcard element matches a volume change on whichever element it is reported, so the
    // test does not depend on whether element 0 or the single channels are named.
    listen(dac,
           {kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeOutput,
            kAudioObjectPropertyElementWildcard},
           dacVolumes);
    // The name never changes in this test; the listener is there to hear the device go away.
    listen(speakers, globalAddress(kAudioObjectPropertyName), speakersName);

    // Our own write: heard later, on the queue, never inside the call.
    ASSERT_EQ(hardware().setPropertyData(kAudioObjectSystemObject,
                                         kAudioHardwareDefaultOutputDeviceAddress,
                                         std::uint32_t{dac}),
              noErr);
    EXPECT_TRUE(defaults.addresses.empty());
    EXPECT_TRUE(driver->runUntil([&] { return !defaults.addresses.empty(); }));

    // Changes made elsewhere.
    defaults.addresses.clear();
    // The default is the DAC after the write above, so going back to the speakers is a real change
    // to report.
    driver->setDefaultElsewhere(HardwareDriver::speakers);
    EXPECT_TRUE(driver->runUntil([&] { return !defaults.addresses.empty(); }));
    driver->setVolumeElsewhere(HardwareDriver::dac, 0.3F);
    EXPECT_TRUE(driver->runUntil(
        [&] { return heardSelector(dacVolumes, kAudioDevicePropertyVolumeScalar); }));
    // The tolerance takes anything from about 0.299 to 0.301, as a volume set from elsewhere need
    // not come back as exactly the same float.
    EXPECT_NEAR(volume(dac, 1), 0.3F, 0.001F);
    driver->addOutput("conformance_extra", "Extra", 48000);
    EXPECT_TRUE(driver->runUntil([&] { return !list.addresses.empty(); }));

    // A device that goes away: each of its listeners hears it once more, then it is unknown.
    driver->removeDevice(HardwareDriver::speakers);
    EXPECT_TRUE(driver->runUntil([&] { return !speakersName.addresses.empty(); }));
    // The id was looked up before the removal and is not given a second meaning: it now names no
    // object at all.
    EXPECT_EQ(statusOf(speakers, globalAddress(kAudioObjectPropertyName)),
              kAudioHardwareBadObjectError);

    // Once removed, a listener hears nothing more; removing it twice is refused.
    EXPECT_EQ(hardware().removePropertyListenerBlock(kAudioObjectSystemObject,
                                                     kAudioHardwareDevicesAddress, loop, listBlock),
              noErr);
    list.addresses.clear();
    // Taking a device away would change the device list, so a listener still registered would have
    // something to hear.
    driver->removeDevice("conformance_extra");
    // There is no arrival to wait for when the point is that nothing comes, so the loop is left to
    // settle before the list is checked.
    driver->settle();
    EXPECT_TRUE(list.addresses.empty());
    EXPECT_EQ(hardware().removePropertyListenerBlock(kAudioObjectSystemObject,
                                                     kAudioHardwareDevicesAddress, loop, listBlock),
              kAudioHardwareIllegalOperationError);

    // Checked once at the end, because the flag stays set from any earlier delivery even though
    // the addresses were cleared in between.
    for (const auto* heard : {&list, &defaults, &dacVolumes, &speakersName}) {
        EXPECT_FALSE(heard->offMainThread);
    }
}

// Takes a multi-output device from creation through refused look-alikes to its destruction. The
// device stays alive while the refusals are tried, since one of them needs its uid to be taken.
TEST_P(AudioHardwareConformance, MultiOutputDeviceLife) {
    const auto dac = idOf(HardwareDriver::dac);
    const std::string uid = "com.echomesh.multioutput.CONFORMANCE";
    Heard list;
    listen(kAudioObjectSystemObject, kAudioHardwareDevicesAddress, list);

    AudioObjectID created = 0;
    // The rest of the test works on this device, so a failure here ends it.
    ASSERT_EQ(
        hardware().createAggregateDevice(
            description(uid, {HardwareDriver::speakers, HardwareDriver::dac}, HardwareDriver::dac),
            created),
        noErr);
    EXPECT_GT(created, 1U);
    EXPECT_THAT(deviceList(), Contains(created));
    EXPECT_EQ(read(created, globalAddress(kAudioDevicePropertyDeviceUID)), AudioPropertyValue{uid});
    EXPECT_EQ(read(created, globalAddress(kAudioObjectPropertyName)),
              AudioPropertyValue{std::string("Echomesh Multi-Output")});
    EXPECT_EQ(read(created, globalAddress(kAudioDevicePropertyTransportType)),
              AudioPropertyValue{kAudioDeviceTransportTypeAggregate});
    // Asked only of drivers that say so: the DAC is the master and runs at 96000, so the new
    // device is expected to run at that rate too.
    if (driver->multiOutputTakesClockRate()) {
        EXPECT_EQ(read(created, globalAddress(kAudioDevicePropertyNominalSampleRate)),
                  AudioPropertyValue{96000.0});
    }
    EXPECT_TRUE(driver->runUntil([&] { return !list.addresses.empty(); }));

    // The faulty descriptions use the uid with "2" appended, which no device has. That way each is
    // refused for its own fault and not because the uid is taken.
    AudioDictionary withoutUID = description(uid + "2", {HardwareDriver::speakers}, "");
    withoutUID.entries.erase("uid");
    AudioDictionary withoutName = description(uid + "2", {HardwareDriver::speakers}, "");
    withoutName.entries.erase("name");
    AudioDictionary memberWithoutUID = description(uid + "2", {HardwareDriver::speakers}, "");
    // The first member stays valid; only the added second one has a name but no uid.
    std::get<std::vector<AudioDictionary>>(memberWithoutUID.entries["subdevices"])
        .push_back(AudioDictionary{{{"name", std::string("nameless")}}});
    AudioDictionary offsetTooLong = description(uid + "2", {HardwareDriver::speakers}, "");
    // Offsets count in milliseconds, as the late member's 250 for a quarter of a second shows
    // below, so 5001 is just over five seconds.
    std::get<std::vector<AudioDictionary>>(offsetTooLong.entries["subdevices"])
        .front()
        .entries.emplace(kAudioSubDeviceSyncOffsetKey, std::int64_t{5001});
    struct Case {
        const char* what;
        AudioDictionary description;
        OSStatus status;
    };
    // Malformed descriptions give the parameter error. Well-formed ones that name an absent device
    // or an input give the bad device error, and a uid already in use gives the illegal operation
    // error.
    const Case refused[] = {
        {"no uid", withoutUID, kAudio_ParamError},
        {"no name", withoutName, kAudio_ParamError},
        {"no members", description(uid + "2", {}, ""), kAudio_ParamError},
        {"a member without uid", memberWithoutUID, kAudio_ParamError},
        {"a sync offset beyond a second", offsetTooLong, kAudio_ParamError},
        {"a missing member", description(uid + "2", {HardwareDriver::speakers, "absent"}, ""),
         kAudioHardwareBadDeviceError},
        {"an input as member",
         description(uid + "2", {HardwareDriver::speakers, HardwareDriver::microphone}, ""),
         kAudioHardwareBadDeviceError},
        {"a taken uid", description(uid, {HardwareDriver::speakers, HardwareDriver::dac}, ""),
         kAudioHardwareIllegalOperationError},
    };
    for (const auto& [what, refusedDescription, status] : refused) {
        AudioObjectID id = 0;
        EXPECT_EQ(hardware().createAggregateDevice(refusedDescription, id), status) << what;
        // A refusal must leave the caller's id alone, so that 0 still means no device was made.
        EXPECT_EQ(id, 0U) << what;
    }

    // Destroying the default output moves the default elsewhere; the device's listeners hear
    // it go.
    Heard gone;
    // Registered on the device itself, not on the system, to show that its own listeners are told
    // even though their object disappears.
    listen(created, globalAddress(kAudioObjectPropertyName), gone);
    ASSERT_EQ(hardware().setPropertyData(kAudioObjectSystemObject,
                                         kAudioHardwareDefaultOutputDeviceAddress,
                                         std::uint32_t{created}),
              noErr);
    EXPECT_EQ(hardware().destroyAggregateDevice(created), noErr);
    // The list is right as soon as the call returns, without running the loop; the listener's
    // notice and the move of the default may come later and are awaited.
    EXPECT_THAT(deviceList(), Not(Contains(created)));
    EXPECT_TRUE(driver->runUntil([&] { return !gone.addresses.empty(); }));
    EXPECT_TRUE(driver->runUntil([&] { return defaultOutput() != created; }));

    // The first destroy made the id unknown, hence the bad object error. The DAC exists but is not
    // a multi-output device, so destroying it is an illegal operation.
    EXPECT_EQ(hardware().destroyAggregateDevice(created), kAudioHardwareBadObjectError);
    EXPECT_EQ(hardware().destroyAggregateDevice(dac), kAudioHardwareIllegalOperationError);

    // An input device is refused the same way as an output, so the rule does not hang on the
    // direction.
    EXPECT_EQ(hardware().destroyAggregateDevice(idOf(HardwareDriver::microphone)),
              kAudioHardwareIllegalOperationError);
}

// A member that sounds late holds the others back: the device's latency includes it, and it
// leaves no device of its own.
TEST_P(AudioHardwareConformance, ALateMemberHoldsTheOthersBack) {
    const std::string uid = "com.echomesh.multioutput.CONFORMANCE";
    // Taken before the device is made, to compare with at the end.
    const auto devicesBefore = deviceList();
    auto late = description(uid + "3", {HardwareDriver::speakers, HardwareDriver::dac},
                            HardwareDriver::speakers);
    // The last member, the DAC, is given the delay of 250 ms; the speakers, which are the master,
    // have none.
    std::get<std::vector<AudioDictionary>>(late.entries["subdevices"])
        .back()
        .entries.emplace(kAudioSubDeviceSyncOffsetKey, std::int64_t{250});
    AudioObjectID created = 0;
    ASSERT_EQ(hardware().createAggregateDevice(late, created), noErr);
    // Latency is counted in frames, so the device's own rate is needed to turn a quarter of a
    // second into a number.
    const auto rate =
        std::get<double>(read(created, globalAddress(kAudioDevicePropertyNominalSampleRate)));
    // At 48000 Hz the bound is 0.25 * 48000 = 12000 frames, at 96000 Hz it is 24000. The latency
    // may be larger, as the devices can add their own, and it is polled because it need not be in
    // place right after creation.
    EXPECT_TRUE(driver->runUntil([&] {
        const auto latency = read(created, outputAddress(kAudioDevicePropertyLatency, 0));
        return std::holds_alternative<std::uint32_t>(latency) &&
               std::get<std::uint32_t>(latency) >= static_cast<std::uint32_t>(0.25 * rate);
    }));
    // Exactly one device more: whatever holds the other member back must not show up in the list.
    EXPECT_EQ(deviceList().size(), devicesBefore.size() + 1);
    EXPECT_EQ(hardware().destroyAggregateDevice(created), noErr);
    // Compares ids and order, not just the count, so nothing is left behind or replaced.
    EXPECT_EQ(deviceList(), devicesBefore);
}

// Covers the time before, during and after a stop of the server. The listeners are registered
// beforehand and not again, so what they hear shows that they outlast the restart.
TEST_P(AudioHardwareConformance, AServerRestartIsANewSessionWithoutTheMultiOutputDevice) {
    const auto session = [&] {
        const auto value = read(kAudioObjectSystemObject, kAudioHardwareServerSessionAddress);
        // 99 marks an answer of the wrong type, so that it cannot be taken for the 0 that means
        // the server is away.
        return std::get_if<std::uint32_t>(&value) == nullptr ? 99U : std::get<std::uint32_t>(value);
    };
    const auto first = session();
    EXPECT_GT(first, 0U);
    const auto dac = idOf(HardwareDriver::dac);
    AudioObjectID created = 0;
    ASSERT_EQ(hardware().createAggregateDevice(
                  description("com.echomesh.multioutput.RESTART",
                              {HardwareDriver::speakers, HardwareDriver::dac}, HardwareDriver::dac),
                  created),
              noErr);
    Heard sessions;
    Heard gone;
    listen(kAudioObjectSystemObject, kAudioHardwareServerSessionAddress, sessions);
    listen(dac, globalAddress(kAudioObjectPropertyName), gone);

    driver->stopServer();
    EXPECT_TRUE(driver->runUntil([&] { return session() == 0; }));
    // Reading the system object still succeeds while the server is away; there are just no devices
    // and no default output.
    EXPECT_TRUE(deviceList().empty());
    EXPECT_EQ(defaultOutput(), 0U);
    EXPECT_EQ(statusOf(dac, globalAddress(kAudioObjectPropertyName)), kAudioHardwareBadObjectError);
    EXPECT_TRUE(driver->runUntil([&] { return !gone.addresses.empty(); }));
    AudioObjectID refused = 0;
    EXPECT_EQ(hardware().createAggregateDevice(
                  description("com.echomesh.multioutput.AWAY",
                              {HardwareDriver::speakers, HardwareDriver::dac}, ""),
                  refused),
              kAudioHardwareNotRunningError);
    // The DAC's id is unknown at this point, yet the answer is that the server is not running:
    // that state is reported ahead of a fault in the value.
    EXPECT_EQ(hardware().setPropertyData(kAudioObjectSystemObject,
                                         kAudioHardwareDefaultOutputDeviceAddress,
                                         std::uint32_t{dac}),
              kAudioHardwareNotRunningError);

    driver->startServer();
    // Waits for both, since a new session number need not mean that the devices are back already.
    EXPECT_TRUE(driver->runUntil([&] { return session() != 0 && idOf(HardwareDriver::dac) != 0; }));
    EXPECT_GT(session(), first);
    // A device that returns keeps its id over the restart, so ids held from before still name the
    // same hardware, whereas the multi-output device is gone and has to be made again.
    EXPECT_EQ(idOf(HardwareDriver::dac), dac);
    EXPECT_THAT(deviceList(), Not(Contains(created)));
    // At least two notices: one for the session falling to 0 and one for the new number.
    EXPECT_GE(sessions.addresses.size(), 2U);
}

} // namespace
} // namespace echomesh::testing
