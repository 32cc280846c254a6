/*
 * Drives the panel's view-model functions against simulated audio hardware and reads the texts,
 * switch states, banners and rows they return. The tests follow one pattern: set up the hardware,
 * make the app state, act on either of them, run the loop, then read. Work such as fusing,
 * resetting or losing a device is finished by the loop, so a check made before the loop runs sees
 * the state in between. The last test needs neither hardware nor state and checks only how the
 * list's height is limited.
 */
#include "State/AppStateFixture.h"
#include "Views/ContentViewModel.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// SetUp lists the standard outputs (builtin, usb, bt and hdmi in these tests) before a test body
// runs, so a body can still change the hardware before it calls makeState.
class Panel : public StandardOutputsTest {
  protected:
    void SetUp() override { addStandardOutputs(); }
};

TEST_F(Panel, SubtitlesCountTheListAndTheReadySelection) {
    auto& appState = makeState();
    EXPECT_EQ(subtitle(appState), "4 outputs detected");
    EXPECT_EQ(toggleSubtitle(appState), "Select two or more devices below");
    EXPECT_FALSE(shareSwitchEnabled(appState));

    // A toggle shows in the subtitle at once; the loop need not run in between.
    appState.toggle("usb");
    EXPECT_EQ(toggleSubtitle(appState), "Select one more device to share");
    EXPECT_FALSE(shareSwitchEnabled(appState));
    appState.toggle("gone"); // a selected device that is not listed does not count
    EXPECT_EQ(toggleSubtitle(appState), "Select one more device to share");
    // "gone" was not toggled off again, so the 2 that follows is usb and hdmi alone.
    appState.toggle("hdmi");
    EXPECT_EQ(toggleSubtitle(appState), "2 devices ready to share");
    EXPECT_TRUE(shareSwitchEnabled(appState));
    EXPECT_FALSE(showsLatencyHint(appState)); // both wired

    // One wireless device among the wired ones is enough to bring up the latency hint. Once the
    // mix is active the hint goes again, although bt is still a member.
    appState.toggle("bt");
    EXPECT_TRUE(showsLatencyHint(appState));

    appState.fuse();
    loop.runUntilIdle();
    EXPECT_EQ(subtitle(appState), "Multi-Output active");
    EXPECT_EQ(toggleSubtitle(appState), "Audio mirrored on 3 devices");
    EXPECT_TRUE(shareSwitchIsOn(appState));
    EXPECT_TRUE(shareSwitchEnabled(appState));
    EXPECT_FALSE(showsLatencyHint(appState));
    // A member that went is not counted, as the card does not count it.
    hardware.removeDevice(*hardware.deviceWithUID("bt"));
    loop.runUntilIdle();
    EXPECT_EQ(toggleSubtitle(appState), "Audio mirrored on 2 devices");

    // bt has already gone, so these three are what is left. The lookup is dereferenced, so a uid
    // that is no longer listed must not appear here.
    for (const auto uid : {"builtin", "usb", "hdmi"}) {
        hardware.removeDevice(*hardware.deviceWithUID(uid));
    }
    appState.reset();
    loop.runUntilIdle();
    EXPECT_EQ(subtitle(appState), "No outputs found");
    // A count of one has its own singular wording.
    addOutput("only", "Only");
    loop.runUntilIdle();
    EXPECT_EQ(subtitle(appState), "1 output detected");

    hardware.setServerReachable(false);
    loop.runPending();
    EXPECT_EQ(subtitle(appState), "Sound server not reachable");
    EXPECT_FALSE(shareSwitchEnabled(appState));
}

TEST_F(Panel, TheDisconnectBannerNamesWhatARebuildWouldDo) {
    auto& appState = makeState();
    EXPECT_EQ(disconnectBanner(appState), std::nullopt);
    select({"usb", "bt", "hdmi"});
    appState.fuse();
    loop.runUntilIdle();
    hardware.removeDevice(*hardware.deviceWithUID("bt"));
    loop.runUntilIdle();

    auto banner = disconnectBanner(appState);
    ASSERT_TRUE(banner);
    // U+2068 and U+2069 isolate the device name, so a name written right to left cannot reorder
    // the quotes and words around it.
    EXPECT_EQ(banner->title, "\"\u2068Headphones\u2069\" disconnected");
    EXPECT_EQ(banner->primaryLabel, "Rebuild");
    EXPECT_TRUE(banner->primaryEnabled);

    appState.rebuildWithoutDisconnected();
    // This has to be read before the loop runs, while the rebuild is still under way. The banner
    // stays up during that time and only its button is disabled.
    EXPECT_FALSE(disconnectBanner(appState)->primaryEnabled); // busy: no second operation
    loop.runUntilIdle();

    // Two members left, one of them gone: a rebuild would reset.
    hardware.removeDevice(*hardware.deviceWithUID("hdmi"));
    loop.runUntilIdle();
    banner = disconnectBanner(appState);
    ASSERT_TRUE(banner);
    // The rebuild dropped bt and hdmi has now gone, which leaves usb alone. A mix needs two
    // devices, so the button changes its label.
    EXPECT_EQ(banner->primaryLabel, "Reset");
}

TEST_F(Panel, SectionsAndTheirRows) {
    // The hardware is changed before makeState, so the state starts out with these devices.
    hardware.changeDevice(*hardware.deviceWithUID("hdmi"), [](auto& device) {
        device.volumes.at(0).settable = false; // per channel only
    });
    hardware.addDevice(SimulatedAudioHardware::inputOnlyDevice("mic", "Mic"));
    const auto fixed = addOutput("fixed", "Fixed", TransportType::pci);
    // With no volume entries at all there is no element to fall back on, unlike hdmi above.
    hardware.changeDevice(fixed, [](auto& device) { device.volumes.clear(); });
    auto& appState = makeState();
    appState.setVolume("usb", 0.25F);
    select({"usb", "builtin"});
    appState.fuse();
    loop.runUntilIdle();

    const auto sections = deviceSections(appState, hardware);
    ASSERT_EQ(sections.size(), 3U);
    EXPECT_EQ(sections[0].title, "Built-In");
    EXPECT_EQ(sections[1].title, "Wireless");
    EXPECT_EQ(sections[2].title, "Wired");
    std::vector<std::string> wired;
    for (const auto& row : sections[2].rows) {
        wired.push_back(row.device.uid);
    }
    // ElementsAre checks order and count as well, so the input-only mic would fail this if it were
    // listed among the wired outputs.
    EXPECT_THAT(wired, ElementsAre("usb", "hdmi", "fixed"));

    const auto& usb = sections[2].rows[0];
    EXPECT_TRUE(usb.selected);
    EXPECT_TRUE(usb.disabled);
    EXPECT_TRUE(usb.isInMix);
    EXPECT_FALSE(usb.isDefault); // the mix is the default now
    EXPECT_EQ(usb.volume, 0.25F);
    EXPECT_TRUE(usb.supportsVolume);
    const auto& hdmi = sections[2].rows[1];
    EXPECT_FALSE(hdmi.isInMix);
    EXPECT_EQ(hdmi.volume, 1.0F);
    EXPECT_TRUE(hdmi.supportsVolume); // element 1 answers when element 0 cannot be set
    EXPECT_FALSE(sections[2].rows[2].supportsVolume);

    // Once the mix is gone the built-in output is the default again and its row can be used.
    appState.reset();
    loop.runUntilIdle();
    const auto idle = deviceSections(appState, hardware);
    EXPECT_TRUE(idle[0].rows[0].isDefault);
    EXPECT_FALSE(idle[0].rows[0].disabled);
}

TEST(PanelList, HeightFollowsTheContentUpTo340) {
    // An empty list gives no height rather than a height of 0. A content of 200 is kept as it is,
    // and 500 is cut to 340.
    EXPECT_EQ(scrollAreaHeight(0), std::nullopt);
    EXPECT_EQ(scrollAreaHeight(200), 200);
    EXPECT_EQ(scrollAreaHeight(500), 340);
}

} // namespace
} // namespace echomesh
