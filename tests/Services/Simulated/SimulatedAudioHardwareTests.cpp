/*
 * Tests the simulated hardware itself, since the manager's tests rely on its log, its injected
 * failures and its status codes. Most calls go straight to the hardware, past the manager, and
 * compare the returned status and the filled-in value. Listener tests also need the main loop: a
 * change is only queued when it happens, and is delivered once the loop is run.
 */
#include "Services/SimulatedHardwareFixture.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;

class SimulatedHardware : public SimulatedHardwareTest {};

TEST_F(SimulatedHardware, LogsEveryCallInOrderWithItsAnswer) {
    const auto id = addOutput("dac", "DAC");
    std::uint32_t size = 0;
    AudioPropertyValue value;
    hardware.getPropertyDataSize(id, outputAddress(kAudioDevicePropertyStreams), size);
    hardware.getPropertyData(id, globalAddress(kAudioObjectPropertyName), value);
    hardware.setPropertyData(id, outputAddress(kAudioDevicePropertyVolumeScalar, 1), 0.5F);
    // No object has the ID 999, so this read fails but is logged like the others. Its status
    // 560947818 is the four-character code '!obj', kAudioHardwareBadObjectError.
    hardware.getPropertyData(999, globalAddress(kAudioObjectPropertyName), value);

    std::vector<std::string> texts;
    for (const auto& call : hardware.calls()) {
        texts.push_back(call.text());
    }
    const auto device = std::to_string(id);
    EXPECT_THAT(texts, ElementsAre("size " + device + " stm#/outp/0 -> 0",
                                   "get " + device + " lnam/glob/0 -> 0",
                                   "set " + device + " volm/outp/1 = 0.5 -> 0",
                                   "get 999 lnam/glob/0 -> 560947818"));
    EXPECT_EQ(hardware.calls()[1].value, AudioPropertyValue{std::string("DAC")});
    // The failed read of object 999 came last, so the name still being here shows that a failure
    // leaves the caller's value alone.
    EXPECT_EQ(value, AudioPropertyValue{std::string("DAC")});

    // Calls are still carried out with logging off, but the log stays at the four entries from
    // above.
    hardware.setLogging(false);
    hardware.getPropertyData(id, globalAddress(kAudioObjectPropertyName), value);
    EXPECT_EQ(hardware.calls().size(), 4U);
}

TEST_F(SimulatedHardware, InjectedFailuresByFunctionAndByAddress) {
    const auto first = addOutput("first", "First");
    const auto second = addOutput("second", "Second");
    AudioPropertyValue value = std::string("untouched");

    hardware.failFunction(Function::getPropertyData, kAudioHardwareNotRunningError);
    EXPECT_EQ(hardware.getPropertyData(first, globalAddress(kAudioDevicePropertyDeviceUID), value),
              kAudioHardwareNotRunningError);
    // The caller's value must not change on an injected failure, which is why it starts with a
    // recognisable text.
    EXPECT_EQ(value, AudioPropertyValue{std::string("untouched")});

    // An address failure wins over a function failure, and can be limited to one object.
    hardware.failAddress(globalAddress(kAudioDevicePropertyDeviceUID), kAudio_ParamError, second);
    EXPECT_EQ(hardware.getPropertyData(second, globalAddress(kAudioDevicePropertyDeviceUID), value),
              kAudio_ParamError);
    EXPECT_EQ(hardware.getPropertyData(first, globalAddress(kAudioDevicePropertyDeviceUID), value),
              kAudioHardwareNotRunningError);

    // This also removes the failure set for the function, so that only the address failure on the
    // second device is in force below.
    hardware.clearFailures();
    hardware.failAddress(globalAddress(kAudioDevicePropertyDeviceUID), kAudio_ParamError, second);
    EXPECT_EQ(hardware.getPropertyData(first, globalAddress(kAudioDevicePropertyDeviceUID), value),
              noErr);
    std::uint32_t size = 0;
    // A failure set by address applies to the size query too, not just to reading the data.
    EXPECT_EQ(
        hardware.getPropertyDataSize(second, globalAddress(kAudioDevicePropertyDeviceUID), size),
        kAudio_ParamError);

    hardware.failFunction(Function::destroyAggregateDevice, kAudioHardwareIllegalOperationError);
    EXPECT_EQ(hardware.destroyAggregateDevice(first), kAudioHardwareIllegalOperationError);
}

TEST_F(SimulatedHardware, AnswersLikeAHardwareLayer) {
    const auto dac = addOutput("dac", "DAC", TransportType::usb, 96000);
    const auto mic = hardware.addDevice(SimulatedAudioHardware::inputOnlyDevice("mic", "Mic"));
    // Starts at a value no answer below gives, so that the 0 for the microphone is known to have
    // been written by the call.
    std::uint32_t size = 99;
    EXPECT_EQ(hardware.getPropertyDataSize(mic, outputAddress(kAudioDevicePropertyStreams), size),
              noErr);
    EXPECT_EQ(size, 0U);
    EXPECT_EQ(hardware.getPropertyDataSize(dac, outputAddress(kAudioDevicePropertyStreams), size),
              noErr);
    // One output stream is reported as one 32-bit object ID, hence 4 bytes.
    EXPECT_EQ(size, 4U);

    bool settable = false;
    EXPECT_EQ(hardware.isPropertySettable(dac, outputAddress(kAudioDevicePropertyVolumeScalar, 1),
                                          settable),
              noErr);
    EXPECT_TRUE(settable);
    // Settability belongs to the device's state and is looked up on each query, so the same
    // question now gets the opposite answer.
    hardware.changeDevice(dac, [](auto& state) { state.volumes.at(1).settable = false; });
    hardware.isPropertySettable(dac, outputAddress(kAudioDevicePropertyVolumeScalar, 1), settable);
    EXPECT_FALSE(settable);
    // The microphone has no output volume at all, which is a different answer from a volume that
    // exists but cannot be set.
    EXPECT_EQ(
        hardware.isPropertySettable(mic, outputAddress(kAudioDevicePropertyVolumeScalar), settable),
        kAudioHardwareUnknownPropertyError);
    EXPECT_EQ(
        hardware.setPropertyData(dac, globalAddress(kAudioObjectPropertyName), std::string("x")),
        kAudioHardwareIllegalOperationError);
    // The volume is a float. An integer is answered as a bad size although both take four bytes,
    // so the simulation goes by the type of the value.
    EXPECT_EQ(hardware.setPropertyData(dac, outputAddress(kAudioDevicePropertyVolumeScalar),
                                       std::uint32_t{1}),
              kAudioHardwareBadPropertySizeError);
    EXPECT_EQ(hardware.setPropertyData(dac, outputAddress(kAudioDevicePropertyBufferFrameSize),
                                       std::uint32_t{8}),
              kAudioHardwareIllegalOperationError); // below the range

    // Only devices with outputs can be the default output.
    EXPECT_EQ(hardware.setPropertyData(kAudioObjectSystemObject,
                                       kAudioHardwareDefaultOutputDeviceAddress,
                                       std::uint32_t{mic}),
              kAudioHardwareBadDeviceError);
}

TEST_F(SimulatedHardware, AggregatesComeAndGoWithTheDeviceList) {
    const auto a = addOutput("a", "A", TransportType::usb, 96000);
    addOutput("b", "B");
    // The rates differ, 96000 for "a" and 48000 for "b", so the 96000 expected below comes from
    // the master.
    const auto aggregate = manager.createMultiOutputDevice({"a", "b"}, "a");
    EXPECT_TRUE(hardware.isAggregate(aggregate));
    EXPECT_EQ(hardware.deviceIDs().back(), aggregate);
    EXPECT_EQ(hardware.device(aggregate)->nominalSampleRate, 96000);

    // Ordinary devices cannot be destroyed; the default follows a destroyed aggregate away.
    EXPECT_EQ(hardware.destroyAggregateDevice(a), kAudioHardwareIllegalOperationError);
    hardware.makeDefaultOutput(aggregate);
    EXPECT_EQ(hardware.destroyAggregateDevice(aggregate), noErr);
    // The default falls back to a remaining output: first "a" once the aggregate is gone, then "b"
    // once "a" is removed too.
    EXPECT_EQ(hardware.defaultOutput(), a);
    hardware.removeDevice(a);
    EXPECT_EQ(hardware.defaultOutput(), *hardware.deviceWithUID("b"));

    AudioObjectID id = 0;
    // A description without any keys is refused rather than turned into an empty aggregate.
    EXPECT_EQ(hardware.createAggregateDevice(AudioDictionary{}, id), kAudio_ParamError);
}

TEST_F(SimulatedHardware, ListenersRunThroughTheirLoopAndStopAtRemoval) {
    std::vector<std::string> seen;
    // Makes a listener that records its tag, the number of addresses and the first selector, as in
    // "devices:1:dev#". The tag is captured by value because the listener outlives this call; seen
    // is captured by reference and must outlive the listeners.
    const auto listenerFor = [&seen](std::string tag) {
        return std::make_shared<
            const std::function<void(std::uint32_t, const AudioObjectPropertyAddress*)>>(
            [&seen, tag](std::uint32_t count, const AudioObjectPropertyAddress* addresses) {
                seen.push_back(tag + ":" + std::to_string(count) + ":" +
                               fourCharCodeText(addresses[0].mSelector));
            });
    };
    const auto devicesBlock = listenerFor("devices");
    const auto defaultBlock = listenerFor("default");
    hardware.addPropertyListenerBlock(kAudioObjectSystemObject, kAudioHardwareDevicesAddress, loop,
                                      devicesBlock);
    hardware.addPropertyListenerBlock(kAudioObjectSystemObject,
                                      kAudioHardwareDefaultOutputDeviceAddress, loop, defaultBlock);

    const auto id = addOutput("dac", "DAC");
    hardware.makeDefaultOutput(id);
    // Both changes have happened by now, but listeners run from the loop and not inside the call
    // that caused the change.
    EXPECT_TRUE(seen.empty());
    loop.runPending();
    EXPECT_THAT(seen, ElementsAre("devices:1:dev#", "default:1:dOut"));

    // A change reported before the removal is not delivered after it.
    seen.clear();
    // Removing the default device queues a change for both listeners. The devices listener is then
    // taken away before the loop runs, so only the default one is heard.
    hardware.removeDevice(id);
    EXPECT_EQ(hardware.removePropertyListenerBlock(
                  kAudioObjectSystemObject, kAudioHardwareDevicesAddress, loop, devicesBlock),
              noErr);
    loop.runPending();
    EXPECT_THAT(seen, ElementsAre("default:1:dOut"));
    // The same block is no longer registered, so a second removal is an error and not a silent
    // success.
    EXPECT_EQ(hardware.removePropertyListenerBlock(
                  kAudioObjectSystemObject, kAudioHardwareDevicesAddress, loop, devicesBlock),
              kAudioHardwareIllegalOperationError);
}

} // namespace
} // namespace echomesh
