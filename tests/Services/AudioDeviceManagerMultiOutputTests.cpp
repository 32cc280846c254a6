/*
 * Checks how the manager creates, refuses and removes a combined output device, and how its errors
 * read. The fixture tests act on the manager, then read the simulated hardware's call log or
 * device state to see what reached it. Failures are injected before the call under test and
 * surface as an AudioManagerError with a kind, a status and a sentence. One table test builds such
 * errors directly, without hardware.
 */
#include "Services/SimulatedHardwareFixture.h"

#include <cctype>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "com.echomesh.multioutput." followed by an upper-case UUID: hex groups of 8-4-4-4-12.
bool isMultiOutputUID(const std::string& uid) {
    const std::string prefix = "com.echomesh.multioutput.";
    // The prefix has 25 characters, so a whole UID has 25 + 36 = 61. Checking the size first keeps
    // the loop's indexes inside the string.
    if (uid.rfind(prefix, 0) != 0 || uid.size() != prefix.size() + 36) {
        return false;
    }
    for (std::size_t index = 0; index < 36; ++index) {
        const char character = uid[prefix.size() + index];
        const bool hyphen = index == 8 || index == 13 || index == 18 || index == 23;
        // Lower-case hex fails here: isdigit covers 0 to 9 and the range only A to F. The cast is
        // needed because isdigit is undefined for a negative char.
        if (hyphen ? character != '-'
                   : !(std::isdigit(static_cast<unsigned char>(character)) ||
                       (character >= 'A' && character <= 'F'))) {
            return false;
        }
    }
    return true;
}

// The two outputs differ in sample rate, 48000 for A by the fixture's default and 44100 for B, so
// the rate of a combined device shows which one was its master.
class MultiOutput : public SimulatedHardwareTest {
  protected:
    void SetUp() override {
        addOutput("A", "Speakers");
        addOutput("B", "Headphones", TransportType::bluetooth, 44100);
    }

    // Returns a copy of what the newest creation call was given. At least one such call must be in
    // the log, because back() on an empty list is undefined.
    AudioDictionary lastDescription() const {
        return *hardware.calls(Function::createAggregateDevice).back().description;
    }
};

TEST_F(MultiOutput, DescriptionHasExactlyTheFiveKeys) {
    manager.createMultiOutputDevice({"A", "B"}, "B");

    const auto description = lastDescription();
    std::vector<std::string> keys;
    for (const auto& [key, value] : description.entries) {
        keys.push_back(key);
    }
    // ElementsAre compares order as well as content, so the entries must also be walked
    // alphabetically.
    EXPECT_THAT(keys, ElementsAre("master", "name", "stacked", "subdevices", "uid"));
    EXPECT_EQ(*description.string("name"), "Echomesh Multi-Output");
    EXPECT_EQ(*description.string("master"), "B");
    EXPECT_EQ(std::get<std::int64_t>(*description.find("stacked")), 1);

    const auto& members = std::get<std::vector<AudioDictionary>>(*description.find("subdevices"));
    ASSERT_EQ(members.size(), 2U);
    for (std::size_t index = 0; index < members.size(); ++index) {
        EXPECT_EQ(members[index].entries.size(), 1U);
        EXPECT_EQ(*members[index].string("uid"), index == 0 ? "A" : "B");
    }

    const auto& uid = *description.string("uid");
    EXPECT_EQ(uid.size(), 61U);
    EXPECT_TRUE(isMultiOutputUID(uid)) << uid;
}

TEST_F(MultiOutput, EveryCreationHasAUIDOfItsOwn) {
    const auto first = manager.createMultiOutputDevice({"A", "B"}, "A");
    // Kept as a copy, because the next creation changes what lastDescription() returns.
    const auto firstUID = *lastDescription().string("uid");
    manager.destroyMultiOutputDevice(first);
    manager.createMultiOutputDevice({"A", "B"}, "A");
    EXPECT_NE(*lastDescription().string("uid"), firstUID);
}

TEST_F(MultiOutput, SuccessfulCreateSetsTheBufferAndLeavesTheDefaultAlone) {
    const auto speakers = *hardware.deviceWithUID("A");
    hardware.makeDefaultOutput(speakers);
    hardware.clearCalls();

    const auto device = manager.createMultiOutputDevice({"A", "B"}, "B");

    const auto& calls = hardware.calls();
    // The whole exchange is one creation, one read of the allowed buffer sizes and one write of
    // 256 frames. The exact count also proves that no further call touched the default output.
    // ASSERT stops the test before a shorter log is indexed.
    ASSERT_EQ(calls.size(), 3U);
    EXPECT_EQ(calls[0].function, Function::createAggregateDevice);
    EXPECT_EQ(calls[1].text(), "get " + std::to_string(device) + " fsz#/outp/0 -> 0");
    EXPECT_EQ(calls[2].text(), "set " + std::to_string(device) + " fsiz/outp/0 = 256 -> 0");
    EXPECT_EQ(hardware.device(device)->bufferFrameSize, 256U);
    EXPECT_EQ(hardware.device(device)->nominalSampleRate, 44100); // the master's rate
    EXPECT_EQ(hardware.defaultOutput(), speakers);
    EXPECT_EQ(manager.transportType(device), TransportType::aggregate);
}

TEST_F(MultiOutput, RefusedCreateThrowsWithTheStatusAndTouchesNothingElse) {
    for (const OSStatus status : {kAudio_ParamError, kAudioHardwareBadDeviceError}) {
        hardware.clearFailures();
        hardware.clearCalls();
        hardware.failFunction(Function::createAggregateDevice, status);
        try {
            manager.createMultiOutputDevice({"A", "B"}, "A");
            FAIL() << "no error";
        } catch (const AudioManagerError& error) {
            EXPECT_EQ(error.kind(), AudioManagerError::Kind::deviceCreationFailed);
            EXPECT_EQ(error.status(), status);
            EXPECT_EQ(error.errorDescription(),
                      "Could not combine the outputs: " + statusReason(status));
        }
        // Only the refused creation was logged, so no buffer size was read or written after it.
        EXPECT_EQ(hardware.calls().size(), 1U);
    }
    hardware.clearFailures();
    // No failure is injected now: the unknown UID is enough to make the creation throw, and the
    // device count stays at the two from SetUp.
    EXPECT_THROW(manager.createMultiOutputDevice({"A", "missing"}, "A"), AudioManagerError);
    EXPECT_EQ(hardware.deviceIDs().size(), 2U);
}

TEST_F(MultiOutput, SettingTheDefaultOutput) {
    const auto headphones = *hardware.deviceWithUID("B");
    EXPECT_NO_THROW(manager.setDefaultOutputDevice(headphones));
    EXPECT_EQ(hardware.defaultOutput(), headphones);

    // From here on, writes to the default-output address are refused, so the headphones set above
    // must still be the default at the end.
    hardware.failAddress(kAudioHardwareDefaultOutputDeviceAddress, kAudio_ParamError);
    try {
        manager.setDefaultOutputDevice(*hardware.deviceWithUID("A"));
        FAIL() << "no error";
    } catch (const AudioManagerError& error) {
        EXPECT_EQ(error.kind(), AudioManagerError::Kind::propertyWriteFailed);
        EXPECT_EQ(error.status(), -50);
        EXPECT_STREQ(error.what(), "Could not change the default output: an output's name "
                                   "cannot be passed to the sound server");
    }
    EXPECT_EQ(hardware.defaultOutput(), headphones);
}

TEST_F(MultiOutput, DestroyingAnIDThatIsNoDeviceReportsTheStatus) {
    const auto device = manager.createMultiOutputDevice({"A", "B"}, "A");
    // The first removal succeeds and leaves a stale ID, which the second removal then uses.
    manager.destroyMultiOutputDevice(device);
    EXPECT_EQ(hardware.device(device), nullptr);
    try {
        manager.destroyMultiOutputDevice(device);
        FAIL() << "no error";
    } catch (const AudioManagerError& error) {
        EXPECT_EQ(error.kind(), AudioManagerError::Kind::deviceDestructionFailed);
        EXPECT_EQ(error.status(), kAudioHardwareBadObjectError);
        EXPECT_EQ(error.errorDescription(),
                  "Could not remove the multi-output device: the device is no longer there");
    }
}

TEST(AudioManagerError, SaysWhatFailedAndWhyInWords) {
    using Kind = AudioManagerError::Kind;
    struct Case {
        Kind kind;
        OSStatus status;
        std::string serverReason;
        const char* text;
    };
    // With server words the sentence ends in them; without, it ends in words picked by status. A
    // line break in the server's text becomes a space. -2147483647 - 1 is the lowest 32-bit
    // number, spelled this way because 2147483648 does not fit an int before the minus is applied.
    const Case cases[] = {
        {Kind::deviceCreationFailed, kAudioHardwareIllegalOperationError,
         "Module initialization failed",
         "Could not combine the outputs: Module initialization failed"},
        {Kind::deviceCreationFailed, kAudioHardwareBadDeviceError, "",
         "Could not combine the outputs: an output is no longer available"},
        {Kind::deviceDestructionFailed, kAudioHardwareNotRunningError, "",
         "Could not remove the multi-output device: the sound server did not answer"},
        {Kind::propertyWriteFailed, kAudioHardwareIllegalOperationError, "",
         "Could not change the default output: the sound server refused the request"},
        // A number nobody knows still reads as words; the server's words are one line.
        {Kind::propertyWriteFailed, -2147483647 - 1, "",
         "Could not change the default output: the sound server reported an unexpected error"},
        {Kind::deviceCreationFailed, 7, "Access\ndenied",
         "Could not combine the outputs: Access denied"},
    };
    for (const auto& testCase : cases) {
        const AudioManagerError error(testCase.kind, testCase.status, testCase.serverReason);
        EXPECT_EQ(error.errorDescription(), testCase.text);
        EXPECT_STREQ(error.what(), testCase.text);
        EXPECT_EQ(error.status(), testCase.status);
    }
    // The number is kept for the log.
    EXPECT_EQ(statusCodeText(kAudioHardwareIllegalOperationError), "'nope' (1852797029)");
    // The bytes of 'nope', 6E 6F 70 65, are readable letters and are shown beside the number; -50
    // is FF FF FF CE, which spells nothing, so the number stands alone.
    EXPECT_EQ(statusCodeText(kAudio_ParamError), "-50");
}

TEST_F(MultiOutput, TheServersReasonReachesTheError) {
    // Without server words this status reads as a refused request in the table above, so the
    // expected text must come from setFailureReason.
    hardware.failFunction(Function::createAggregateDevice, kAudioHardwareIllegalOperationError);
    hardware.setFailureReason("Module initialization failed");
    try {
        manager.createMultiOutputDevice({"A", "B"}, "A");
        FAIL() << "no error";
    } catch (const AudioManagerError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "Could not combine the outputs: Module initialization failed");
    }
}

} // namespace
} // namespace echomesh
