#include "Shell/StatusText.h"

#include <gtest/gtest.h>

namespace echomesh {
namespace {

// The shared starting point. "gone" is selected but has no name, which is what makes an output
// read as not connected.
RemoteControl::Status sharingStatus() {
    RemoteControl::Status status;
    status.sharing = true;
    status.selectedOutputs = {"usb", "bt", "gone"};
    status.mixMembers = {"usb", "bt"};
    // The second name ends in a real backslash and a real line break. The text form doubles the
    // backslash and writes the break as \n, and leaves the double quotes alone.
    status.outputNames = {{"usb", "USB DAC"}, {"bt", "Tom's \"Buds\"\\\n"}};
    // Given with "bt" first but expected in order of UID, so the unnamed one comes first in both
    // forms. The quote in its UID checks that JSON keys are escaped as well as values.
    status.syncOffsets = {{"bt", 180}, {"away\"", 40}};
    return status;
}

TEST(StatusText, ReadsForPeople) {
    EXPECT_EQ(statusText(sharingStatus()), "Sharing: on\n"
                                           "Mix:\n"
                                           "  USB DAC (usb)\n"
                                           "  Tom's \"Buds\"\\\\\\n (bt)\n"
                                           "Selected outputs:\n"
                                           "  USB DAC (usb)\n"
                                           "  Tom's \"Buds\"\\\\\\n (bt)\n"
                                           "  gone (not connected)\n"
                                           "Sync offsets:\n"
                                           "  away\" (not connected): 40 ms\n"
                                           "  Tom's \"Buds\"\\\\\\n (bt): 180 ms\n");
    // A name that would retitle the terminal, clear it and forge a line arrives as text.
    RemoteControl::Status forged;
    forged.selectedOutputs = {"x"};
    forged.outputNames = {{"x", "\x1b]0;owned\x07\x1b[2J\rSharing: on"}};
    // No "Mix:" or "Sync offsets:" heading appears when there is nothing under it, whereas the
    // selected outputs keep their heading even when there are none.
    EXPECT_EQ(statusText(forged),
              "Sharing: off\nSelected outputs:\n  \\x1B]0;owned\\x07\\x1B[2J\\rSharing: on (x)\n");
    RemoteControl::Status idle;
    // Busy with no pending offsets reads as switching; with pending ones the wording differs, as a
    // later test checks.
    idle.busy = true;
    EXPECT_EQ(statusText(idle), "Sharing: off (switching)\nSelected outputs: none\n");
}

TEST(StatusText, IsValidJsonWhateverTheNames) {
    // The whole document is compared, including the order of keys and the closing line break. An
    // output without a name has null there, so a reader can tell it from one whose name is empty.
    EXPECT_EQ(statusJson(sharingStatus()),
              "{\"sharing\": true, \"busy\": false, \"selectedOutputs\": ["
              "{\"uid\": \"usb\", \"name\": \"USB DAC\"}, "
              "{\"uid\": \"bt\", \"name\": \"Tom's \\\"Buds\\\"\\\\\\u000a\"}, "
              "{\"uid\": \"gone\", \"name\": null}], \"mixMembers\": ["
              "{\"uid\": \"usb\", \"name\": \"USB DAC\"}, "
              "{\"uid\": \"bt\", \"name\": \"Tom's \\\"Buds\\\"\\\\\\u000a\"}], "
              "\"otherRooms\": [], \"syncOffsetsMs\": {\"away\\\"\": 40, \"bt\": 180}, "
              "\"pendingSyncOffsetsMs\": {}, \"volumePercent\": null, \"muted\": false, "
              "\"savedMixes\": [], \"playingMix\": null}\n");
    // A default status still writes every key, with false, null or an empty container, so a reader
    // need not test whether a key exists.
    EXPECT_EQ(statusJson({}), "{\"sharing\": false, \"busy\": false, \"selectedOutputs\": [], "
                              "\"mixMembers\": [], \"otherRooms\": [], \"syncOffsetsMs\": {}, "
                              "\"pendingSyncOffsetsMs\": {}, \"volumePercent\": null, "
                              "\"muted\": false, \"savedMixes\": [], \"playingMix\": null}\n");
}

TEST(StatusText, GivesTheMixVolumeAndTheSavedMixesWhateverTheirNames) {
    auto status = sharingStatus();
    // As a float this is slightly less than 0.7, yet both forms have to say 70.
    status.mixVolume = 0.7F;
    status.mixMuted = true;
    status.namedMixes = {"Living room", "Tom's \"Desk\"\x1b[2J"};
    status.playingMix = "Living room";
    const auto text = statusText(status);
    // One search over adjacent lines also fixes their order: saved mix, volume, then the members.
    EXPECT_NE(text.find("Saved mix: Living room\nVolume: 70% (muted)\nMix:\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Saved mixes:\n  Living room\n  Tom's \"Desk\"\\x1B[2J\n"),
              std::string::npos)
        << text;
    const auto json = statusJson(status);
    EXPECT_NE(
        json.find("\"volumePercent\": 70, \"muted\": true, \"savedMixes\": [\"Living "
                  "room\", \"Tom's \\\"Desk\\\"\\u001b[2J\"], \"playingMix\": \"Living room\"}"),
        std::string::npos)
        << json;
}

TEST(StatusText, ListsTheSpeakersInOtherRooms) {
    auto status = sharingStatus();
    status.outputNames.emplace("snapcast:kitchen", "Kitchen");
    // Neither speaker is selected or in the mix, but both are listed. This one was added last and
    // comes first, since its UID sorts before the kitchen's, and the colons inside the UID have to
    // survive whole.
    status.outputNames.emplace("snapcast:02:42:ac", "vm\x1b[2J");
    EXPECT_NE(statusText(status).find("Other rooms:\n"
                                      "  vm\\x1B[2J (snapcast:02:42:ac)\n"
                                      "  Kitchen (snapcast:kitchen)\n"
                                      "Sync offsets:"),
              std::string::npos)
        << statusText(status);
    EXPECT_NE(statusJson(status).find("\"otherRooms\": [{\"uid\": \"snapcast:02:42:ac\", "
                                      "\"name\": \"vm\\u001b[2J\"}, {\"uid\": "
                                      "\"snapcast:kitchen\", \"name\": \"Kitchen\"}]"),
              std::string::npos)
        << statusJson(status);
}

TEST(StatusText, SaysWhichOffsetsTheMixDoesNotPlayWithYet) {
    auto status = sharingStatus();
    status.syncOffsets = {{"bt", 180}};
    // "usb" is pending at 0 although syncOffsets has no entry for it. It needs a line of its own,
    // or an offset being taken back to zero would go unmentioned.
    status.pendingSyncOffsets = {{"bt", 180}, {"usb", 0}};
    const auto text = statusText(status);
    EXPECT_NE(text.find("Tom's \"Buds\"\\\\\\n (bt): 180 ms (pending: the mix does not play with "
                        "it yet)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("USB DAC (usb): 0 ms (pending"), std::string::npos) << text;
    EXPECT_NE(statusJson(status).find("\"pendingSyncOffsetsMs\": {\"bt\": 180, \"usb\": 0}"),
              std::string::npos);
    // Busy making the mix again for them: said as such, not as switching sharing.
    status.busy = true;
    // Only the first line is compared, cut at the first line break.
    EXPECT_EQ(statusText(status).substr(0, statusText(status).find('\n')),
              "Sharing: on (making the mix again for new offsets)");
}

TEST(StatusText, AMeasurementAsLinesAndAsJson) {
    // Each output has its UID, how late it sounds, the confidence and its offset. No lateness
    // means it was not heard, as for "usb", which also lacks a name.
    const MeasurementReport report{
        {{"builtin", 0.0, 412.5, 0}, {"bt", 183.44, 25, 185}, {"usb", std::nullopt, 0, 40}},
        {{"builtin", "Speakers"}, {"bt", "Tom's \x1b[2J\"Buds\""}},
        std::nullopt};
    // 183.44 is rounded to whole milliseconds here and to 183.4 in the JSON. The offset of 185 is
    // printed as given, not worked out from the lateness, and a lateness of 0 reads as sounding
    // first.
    EXPECT_EQ(measurementText(report),
              "Speakers (builtin): Sounds first (sure); offset 0 ms\n"
              "Tom's \\x1B[2J\"Buds\" (bt): 183\u00a0ms after the first (sure); offset 185 ms\n"
              "usb (not connected): Not heard: bring the microphone closer, or turn this output "
              "up; offset kept at 40 ms\n");
    EXPECT_EQ(measurementJson(report),
              "{\"outputs\": [{\"uid\": \"builtin\", \"name\": \"Speakers\", \"heard\": true, "
              "\"lateByMs\": 0.0, \"confidence\": 412.5, \"offsetMs\": 0}, "
              "{\"uid\": \"bt\", \"name\": \"Tom's \\u001b[2J\\\"Buds\\\"\", \"heard\": true, "
              "\"lateByMs\": 183.4, \"confidence\": 25.0, \"offsetMs\": 185}, "
              "{\"uid\": \"usb\", \"name\": null, \"heard\": false, \"lateByMs\": null, "
              "\"confidence\": 0.0, \"offsetMs\": 40}], \"failure\": null}\n");

    // Nothing set: every offset is kept, and the reason follows.
    const MeasurementReport cancelled{{}, {}, "The measurement was cancelled."};
    EXPECT_EQ(measurementText(cancelled), "The measurement was cancelled.\n");
    // The outputs key stays, as an empty array, next to the reason.
    EXPECT_EQ(measurementJson(cancelled),
              "{\"outputs\": [], \"failure\": \"The measurement was cancelled.\"}\n");
}

} // namespace
} // namespace echomesh
