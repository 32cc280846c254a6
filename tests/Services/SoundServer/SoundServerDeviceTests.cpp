/*
 * Feeds literal property lists, names, version strings and module arguments to the functions that
 * read a sound server's words or compose module arguments for it, and compares the results.
 * Reading turns properties into a transport, a Bluetooth address or the marks of a delay stage;
 * composing goes from a server's identity to a dialect and from there to one argument string. The
 * two directions meet where strings made by the builders must be recognised as ours again.
 */
#include "Services/SoundServer/SoundServerDevice.h"

#include <tuple>

#include <gtest/gtest.h>

namespace echomesh {
namespace {

// Rows with two clues fix which one wins. A USB bus with the port hdmi-output-0 is HDMI, so the
// port outranks the bus; class abstract on a USB bus is USB, while class abstract alone is
// virtual. Form factor internal turns a PCI device into a built-in one.
TEST(SoundServerTransport, OneRowPerRule) {
    struct Row {
        const char* name;
        SoundServerProperties properties;
        const char* activePort;
        TransportType expected;
    };
    const Row rows[] = {
        {"our combined sink",
         {{"echomesh.multioutput", "1"}, {"device.class", "filter"}},
         "",
         TransportType::aggregate},
        {"a PulseAudio combined sink", {{"combine.slaves", "a,b"}}, "", TransportType::aggregate},
        {"a PipeWire combined sink",
         {{"node.group", "combine-sink-6745-12"}},
         "",
         TransportType::aggregate},
        {"an AirPlay (RAOP) sink",
         {{"raop.ip", "10.0.0.2"}, {"device.class", "sound"}},
         "",
         TransportType::airPlay},
        {"Bluetooth A2DP on PulseAudio",
         {{"device.bus", "bluetooth"}, {"bluetooth.protocol", "a2dp_sink"}},
         "headphone-output",
         TransportType::bluetooth},
        {"Bluetooth on PipeWire",
         {{"device.api", "bluez5"}, {"api.bluez5.profile", "a2dp-sink"}},
         "",
         TransportType::bluetooth},
        {"Bluetooth LE Audio",
         {{"device.bus", "bluetooth"}, {"api.bluez5.profile", "bap-sink"}},
         "",
         TransportType::bluetoothLE},
        {"HDMI by profile",
         {{"device.bus", "pci"}, {"device.profile.name", "hdmi-stereo-extra1"}},
         "",
         TransportType::hdmi},
        {"HDMI by port on a USB dock",
         {{"device.bus", "usb"}},
         "hdmi-output-0",
         TransportType::hdmi},
        {"DisplayPort by port",
         {{"device.bus", "pci"}},
         "[Out] DisplayPort 1",
         TransportType::displayPort},
        {"USB",
         {{"device.bus", "usb"}, {"device.class", "abstract"}},
         "analog-output",
         TransportType::usb},
        {"FireWire", {{"device.bus", "firewire"}}, "", TransportType::firewire},
        {"Thunderbolt", {{"device.bus", "thunderbolt"}}, "", TransportType::thunderbolt},
        {"the internal card",
         {{"device.bus", "pci"}, {"device.form_factor", "internal"}},
         "analog-output-speaker",
         TransportType::builtIn},
        {"a SoC codec", {{"device.bus", "platform"}}, "", TransportType::builtIn},
        {"a PCI sound card", {{"device.bus", "pci"}}, "analog-output", TransportType::pci},
        {"a PulseAudio null sink", {{"device.class", "abstract"}}, "", TransportType::virtual_},
        {"a PipeWire null sink",
         {{"factory.name", "support.null-audio-sink"}},
         "",
         TransportType::virtual_},
        {"a PipeWire virtual node", {{"node.virtual", "true"}}, "", TransportType::virtual_},
        {"nothing known", {{"device.description", "Mystery"}}, "", TransportType::unknown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(transportFromProperties(row.properties, row.activePort), row.expected);
    }
}

TEST(SoundServerBluetooth, TheDeviceASinkPlaysOnAndItsCardsBatteryLevel) {
    // The address comes out in upper case with colons whichever property held it:
    // dev_00_1B_66_AA_BB_CC and 00:1b:66:aa:bb:cc both give 00:1B:66:AA:BB:CC. It takes exactly
    // six pairs, so five or seven give empty text, and a path must use underscores.
    const struct {
        SoundServerProperties properties;
        std::string address;
    } sinks[] = {
        {{{"device.bus", "bluetooth"}, {"device.string", "00:1b:66:aa:bb:cc"}},
         "00:1B:66:AA:BB:CC"},
        {{{"bluez.path", "/org/bluez/hci0/dev_00_1B_66_AA_BB_CC"}}, "00:1B:66:AA:BB:CC"},
        {{{"api.bluez5.path", "/org/bluez/hci1/dev_AA_BB_CC_DD_EE_FF"}}, "AA:BB:CC:DD:EE:FF"},
        // A bus that is not Bluetooth, or no address where one should be, names none.
        {{{"device.bus", "usb"}, {"device.string", "00:1B:66:AA:BB:CC"}}, ""},
        {{{"device.bus", "bluetooth"}, {"device.string", "hw:0"}}, ""},
        {{{"device.bus", "bluetooth"}, {"device.string", "00:1B:66:AA:BB:CC:DD"}}, ""},
        {{{"bluez.path", "/org/bluez/hci0/dev_00_1B_66_AA_BB"}}, ""},
        {{{"bluez.path", "/elsewhere/dev_00_1B_66_AA_BB_CC"}}, ""},
        {{{"api.bluez5.path", "/org/bluez/hci0/dev_00:1B:66:AA:BB:CC"}}, ""},
    };
    for (const auto& [properties, address] : sinks) {
        EXPECT_EQ(bluetoothAddressFromProperties(properties), address);
    }
    // The level is optional so that an empty battery, 0%, stays distinct from no reading. The
    // percent sign may be missing, but 85.5% and 101% give no level: nothing is rounded or
    // clamped.
    const struct {
        std::string_view text;
        std::optional<float> level;
    } levels[] = {
        {"85%", 85.0F},         {"0%", 0.0F},           {"100%", 100.0F},        {"7", 7.0F},
        {"101%", std::nullopt}, {"-5%", std::nullopt},  {"85.5%", std::nullopt}, {"", std::nullopt},
        {"%", std::nullopt},    {"1000%", std::nullopt}};
    for (const auto& [text, level] : levels) {
        EXPECT_EQ(batteryFromCardProperty(text), level) << text;
    }
}

TEST(SoundServerNames, OnlyPlainSinkNamesPass) {
    for (const auto* name : {"alsa_output.pci-0000_00_1f.3.analog-stereo", "a", "A-b_c.9",
                             "com.echomesh.multioutput.4F3C2B1A-0000-4000-8000-0123456789AB"}) {
        EXPECT_TRUE(isPlainSinkName(name)) << name;
    }
    // One character past the limit; the last check of this test shows that 127 still pass.
    const std::string tooLong(128, 'a');
    // Space, comma, equals sign and quotes have a meaning in the argument strings these names are
    // written into. Colon, closing brace, line break and bytes beyond ASCII are refused as well.
    for (const std::string& name :
         {std::string(), tooLong, std::string("two words"), std::string("a,b"), std::string("a=b"),
          std::string("a'b"), std::string("a\"b"), std::string("a:b"), std::string("x}y"),
          std::string("caf\xc3\xa9"), std::string("a\nb")}) {
        EXPECT_FALSE(isPlainSinkName(name)) << name;
    }
    EXPECT_TRUE(isPlainSinkName(std::string(127, 'a')));
}

TEST(CombineModuleArguments, ListsMembersOnceWithTheRateAndOurMark) {
    // The second dac is dropped and the first keeps its place. The empty braces are a default
    // dialect, which writes slaves= and adds no timing arguments; with no delay given, no
    // echomesh.sync-delay-ms appears among the properties.
    EXPECT_EQ(combineModuleArguments({}, "com.echomesh.multioutput.X", "Echomesh Multi-Output",
                                     {"dac", "speakers", "dac"}, 96000),
              "sink_name=com.echomesh.multioutput.X slaves=dac,speakers rate=96000 "
              "sink_properties=\"device.description='Echomesh Multi-Output' "
              "echomesh.multioutput=1\"");
}

TEST(CombineModuleArguments, RefusesAnythingThatCouldChangeTheArguments) {
    const std::vector<std::string> members{"a", "b"};
    const CombineModuleDialect dialect;
    // The sink name is written without quotes, so the space would end it and slaves=all would
    // become an argument of its own.
    EXPECT_EQ(combineModuleArguments(dialect, "x slaves=all", "Mix", members, 48000), std::nullopt);
    EXPECT_EQ(combineModuleArguments(dialect, "x", "Mix", {"a", "b sink_properties=evil"}, 48000),
              std::nullopt);
    // The description stands in single quotes inside a double-quoted list, so either quote could
    // close it early, and a backslash could escape the quote after it. Such text is refused, not
    // escaped.
    EXPECT_EQ(combineModuleArguments(dialect, "x", "Mix' module=evil", members, 48000),
              std::nullopt);
    EXPECT_EQ(combineModuleArguments(dialect, "x", "Mix\" evil", members, 48000), std::nullopt);
    EXPECT_EQ(combineModuleArguments(dialect, "x", "Mix\\", members, 48000), std::nullopt);
    EXPECT_EQ(combineModuleArguments(dialect, "x", "", members, 48000), std::nullopt);
    EXPECT_EQ(combineModuleArguments(dialect, "x", "Mix", {}, 48000), std::nullopt);
    EXPECT_EQ(combineModuleArguments(dialect, "x", "Mix", members, 0), std::nullopt);
}

// PipeWire's own version stands in the server name, beside a reported 15.0.0 that is the same in
// all its rows, so the name decides. Here 0.3.65 takes slaves= without compensation, 0.3.71 adds
// latency_compensate=true, and 1.0.5 takes sinks= instead.
TEST(CombineModuleArguments, SayWhatEachServerVersionTakes) {
    struct Case {
        const char* serverName;
        const char* serverVersion;
        const char* memberList;
        bool compensates;
        // Stands for two arguments that go together, adjust_time=1 and resample_method=soxr-mq;
        // the loop checks both against it.
        bool adjustsEverySecond;
        // True where the version cannot be read or the server is not a known one. The arguments
        // then take the plainest shape: slaves=, with neither compensation nor rate adjustment.
        bool guessed;
    };
    // PulseAudio's rate control runs through soxr: speex aborts the server (see the dialect).
    const Case cases[] = {
        {"pulseaudio", "15.0", "slaves=", false, true, false},
        {"pulseaudio", "16.1", "slaves=", false, true, false},
        {"pulseaudio", "17.0-rc1", "slaves=", false, true, false},
        {"PulseAudio (on PipeWire 0.3.65)", "15.0.0", "slaves=", false, false, false},
        {"PulseAudio (on PipeWire 0.3.71)", "15.0.0", "slaves=", true, false, false},
        {"PulseAudio (on PipeWire 1.0.5)", "15.0.0", "sinks=", true, false, false},
        {"PulseAudio (on PipeWire 1.4.2)", "15.0.0", "sinks=", true, false, false},
        // What these machines' servers take, and the log says why.
        {"PulseAudio (on PipeWire next)", "15.0.0", "slaves=", false, false, true},
        {"pulseaudio", "", "slaves=", false, false, true},
        {"something else", "3.0", "slaves=", false, false, true},
    };
    for (const auto& testCase : cases) {
        const auto dialect = CombineModuleDialect::of(
            SoundServerIdentity::fromServerInfo(testCase.serverName, testCase.serverVersion));
        // A refusal becomes empty text here, so the search for the member list fails with a
        // message instead of reading an empty optional.
        const auto arguments =
            combineModuleArguments(dialect, "mix", "Mix", {"a", "b"}, 48000).value_or("");
        const auto name = std::string(testCase.serverName) + " " + testCase.serverVersion;
        // The spaces on both sides make this match a whole argument, so a list with a further
        // member after b would not pass.
        EXPECT_NE(arguments.find(std::string(" ") + testCase.memberList + "a,b "),
                  std::string::npos)
            << name << ": " << arguments;
        EXPECT_EQ(arguments.find("latency_compensate=true") != std::string::npos,
                  testCase.compensates)
            << name;
        EXPECT_EQ(arguments.find(" adjust_time=1 ") != std::string::npos,
                  testCase.adjustsEverySecond)
            << name;
        EXPECT_EQ(arguments.find(" resample_method=soxr-mq ") != std::string::npos,
                  testCase.adjustsEverySecond)
            << name;
        EXPECT_EQ(dialect.guessed, testCase.guessed) << name;
    }
}

TEST(DelayStage, HoldsOneMemberBackByItsWaitAndNamesItsMix) {
    const auto mix = "com.echomesh.multioutput.X";
    // The index counts from zero but the name from one, so index 0 gives sync-1.
    EXPECT_EQ(delayStageName(mix, 0), "com.echomesh.multioutput.X.sync-1");
    // The wait comes in as milliseconds and goes out as seconds. Both marks are written too, so a
    // stage can be traced to its mix and its member.
    EXPECT_EQ(delayStageArguments("stage", "speakers", mix, 180),
              "sink_name=stage sink_master=speakers plugin=delay label=delay_5s "
              "control=0.180,1 sink_properties=\"device.description='Echomesh sync delay' "
              "echomesh.sync-stage-of=com.echomesh.multioutput.X "
              "echomesh.sync-stage-member=speakers\"");
    // The fraction is padded to three digits. Without the zeros 5 ms would become 0.5 seconds, a
    // hundred times too long.
    const std::pair<std::uint32_t, const char*> seconds[] = {
        {5, "control=0.005,"}, {50, "control=0.050,"}, {1000, "control=1.000,"}};
    for (const auto& [wait, control] : seconds) {
        EXPECT_NE(delayStageArguments("s", "m", mix, wait).value_or("").find(control),
                  std::string::npos)
            << wait;
    }
    // Zero and 5001 are refused: the plugin label is delay_5s, and syncDelayMsOf likewise reads
    // 5000 as a wait but not 5001.
    EXPECT_EQ(delayStageArguments("s", "m", mix, 0), std::nullopt);
    EXPECT_EQ(delayStageArguments("s", "m", mix, 5001), std::nullopt);
    EXPECT_EQ(delayStageArguments("s", "m plugin=evil", mix, 5), std::nullopt);
    EXPECT_EQ(delayStageArguments("s", "m", "x\" evil", 5), std::nullopt);

    EXPECT_NE(combineModuleArguments({}, "x", "Mix", {"a"}, 48000, 180)
                  .value_or("")
                  .find(" echomesh.sync-delay-ms=180\""),
              std::string::npos);
}

TEST(OurModules, AreKnownByTheModuleAndTheMarksInItsArguments) {
    // Both strings come from the builders, so a change in how arguments are written fails here if
    // the recognisers no longer match. The dereference needs input the builder accepts; an empty
    // optional would be undefined behaviour.
    const auto combined = *combineModuleArguments(
        CombineModuleDialect::of(SoundServerIdentity::fromServerInfo("pulseaudio", "16.1")),
        "com.echomesh.multioutput.X", "Mix", {"a", "b"}, 48000, 100);
    const auto stage = *delayStageArguments("com.echomesh.multioutput.X.sync-1", "a",
                                            "com.echomesh.multioutput.X", 100);
    // Each case is put to both recognisers, so our mix must also be no stage, and the reverse. The
    // last three rows each lack one part: the null sink has both marks but the wrong module, the
    // plain combine has no mark, and the mbeq plugin has module and mark but is not the delay.
    const struct {
        const char* name;
        std::string_view module;
        std::string arguments;
        bool combine;
        bool delayStage;
    } cases[] = {
        {"our mix", "module-combine-sink", combined, true, false},
        {"our stage", "module-ladspa-sink", stage, false, true},
        // A sink of the user's that carries a mark of ours.
        {"marked null sink", "module-null-sink",
         "sink_name=mine sink_properties=\"echomesh.sync-stage-of=x echomesh.multioutput=1\"",
         false, false},
        {"unmarked combine", "module-combine-sink", "sink_name=x slaves=a,b", false, false},
        {"other ladspa plugin", "module-ladspa-sink",
         "sink_name=eq sink_master=a plugin=mbeq label=mbeq_1197 "
         "sink_properties=\"echomesh.sync-stage-of=x\"",
         false, false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(isOurCombineModule(testCase.module, testCase.arguments), testCase.combine)
            << testCase.name;
        EXPECT_EQ(isOurDelayStageModule(testCase.module, testCase.arguments), testCase.delayStage)
            << testCase.name;
    }
}

TEST(DelayStage, IsKnownByItsMarks) {
    EXPECT_EQ(delayStageOwner({{"echomesh.sync-stage-of", "mix"}}), "mix");
    EXPECT_EQ(delayStageOwner({{"device.description", "Speakers"}}), "");
    EXPECT_EQ(delayStageMember({{"echomesh.sync-stage-member", "speakers"}}), "speakers");
    // Zero doubles as no delay, so unusable text reads as zero. 5001 is not clamped to 5000, 1e3
    // is not taken as 1000, and 99999999999, too large for 32 bits, does not wrap to some
    // plausible wait.
    const std::pair<const char*, std::uint32_t> delays[] = {
        {"180", 180}, {"5000", 5000}, {"0", 0}, {"5001", 0},
        {"-5", 0},    {"1e3", 0},     {"", 0},  {"99999999999", 0}};
    for (const auto& [text, delay] : delays) {
        EXPECT_EQ(syncDelayMsOf({{"echomesh.sync-delay-ms", text}}), delay) << text;
    }
}

TEST(SoundServerIdentity, ReadsTheServersOwnWords) {
    using Kind = SoundServerIdentity::Kind;
    const auto pipeWire =
        SoundServerIdentity::fromServerInfo("PulseAudio (on PipeWire 0.3.65)", "15.0.0");
    EXPECT_EQ(pipeWire.kind, Kind::pipeWire);
    EXPECT_EQ(std::tie(pipeWire.major, pipeWire.minor, pipeWire.micro), std::tuple(0, 3, 65));
    EXPECT_TRUE(pipeWire.atLeast(0, 3, 65));
    EXPECT_FALSE(pipeWire.atLeast(0, 3, 71));
    // The parts are compared from the left, so 0.3.65 is at least 0.2.99 although 65 is less than
    // 99.
    EXPECT_TRUE(pipeWire.atLeast(0, 2, 99));
    const auto pulse = SoundServerIdentity::fromServerInfo("pulseaudio", "16.1");
    EXPECT_EQ(pulse.kind, Kind::pulseAudio);
    // A missing third part counts as zero.
    EXPECT_EQ(std::tie(pulse.major, pulse.minor, pulse.micro), std::tuple(16, 1, 0));
    // The right name is not enough: without a readable major and minor number the kind is unknown.
    // A word, a lone 16, a negative number and one too large for 32 bits all end there.
    EXPECT_EQ(SoundServerIdentity::fromServerInfo("pulseaudio", "sixteen").kind, Kind::unknown);
    EXPECT_EQ(SoundServerIdentity::fromServerInfo("pulseaudio", "16").kind, Kind::unknown);
    EXPECT_EQ(SoundServerIdentity::fromServerInfo("pulseaudio", "-1.2").kind, Kind::unknown);
    EXPECT_EQ(SoundServerIdentity::fromServerInfo("pulseaudio", "99999999999.1").kind,
              Kind::unknown);
}

} // namespace
} // namespace echomesh
