/*
 * Checks the basic behaviour of AppState on fake hardware: what it loads at the start, how
 * selection and volumes are stored, and what a refresh changes. Tests set up devices and defaults
 * first, then call makeState, because the settings are read during construction. Results are read
 * from the state's getters, the stored defaults, the recorded hardware calls and a journal that
 * keeps announcements in order. Work that arrives through a listener happens only when the test
 * turns the loop.
 */
#include "State/AppStateFixture.h"

#include <cmath>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class AppStateBasics : public AppStateTest {};

// Keeps the order of the list, so ElementsAre can check the device order as well.
std::vector<std::string> uidsOf(const std::vector<AudioDevice>& devices) {
    std::vector<std::string> uids;
    for (const auto& device : devices) {
        uids.push_back(device.uid);
    }
    return uids;
}

TEST_F(AppStateBasics, FirstStartWithEmptyDefaults) {
    const auto speakers = addOutput("speakers", "Speakers");
    addOutput("dac", "DAC", TransportType::usb);
    hardware.makeDefaultOutput(speakers);

    auto& appState = makeState();

    EXPECT_THAT(appState.selectedUIDs(), IsEmpty());
    EXPECT_THAT(appState.deviceVolumes(), IsEmpty());
    EXPECT_FALSE(appState.hasShownWelcome());
    EXPECT_FALSE(appState.busy());
    EXPECT_EQ(appState.aggregate(), std::nullopt);
    EXPECT_EQ(appState.errorMessage(), std::nullopt);
    EXPECT_THAT(uidsOf(appState.devices()), ElementsAre("speakers", "dac"));
    // Two outputs make 2 + 2 = 4 listeners; with one output the teardown test below counts 3.
    EXPECT_EQ(appState.defaultDeviceUID(), "speakers");
    // The device list, the default output and each output's volume.
    EXPECT_EQ(hardware.listenerCount(), 4U);
    EXPECT_THAT(notifier.authorizationRequests, ElementsAre(6U));
    // Construction reads the settings and writes none of them, nor any volume.
    EXPECT_EQ(defaults.writeCount(), 0U);
    EXPECT_THAT(audioChanges(), IsEmpty());
}

// The volume of "gone" is kept although no such device is connected: unlike the selection, stored
// volumes are not pruned against the device list.
TEST_F(AppStateBasics, StoredSettingsLoad) {
    addOutput("a", "A");
    addOutput("b", "B");
    defaults.setValue(DefaultsKeys::welcomeShown, true);
    defaults.setStringArray(DefaultsKeys::selectedUIDs, {"b", "a"});
    defaults.setFloatDictionary(DefaultsKeys::deviceVolumes, {{"a", 0.5F}, {"gone", 0.25F}});

    auto& appState = makeState();

    EXPECT_TRUE(appState.hasShownWelcome());
    EXPECT_THAT(appState.selectedUIDs(), UnorderedElementsAre("a", "b"));
    EXPECT_EQ(appState.deviceVolumes(),
              (std::map<std::string, float>{{"a", 0.5F}, {"gone", 0.25F}}));
    // Stored volumes reach the devices only when a mix is built or a slider moves.
    EXPECT_THAT(audioChanges(), IsEmpty());
}

// One bad element discards the whole value: with "b" set to "loud", the valid 0.5 of "a" is
// dropped too. Device "a" is connected, so an empty selection here comes from the reading and not
// from pruning.
TEST_F(AppStateBasics, MalformedStoredSettingsReadAsEmpty) {
    addOutput("a", "A");
    struct Case {
        const char* name;
        std::string_view key;
        DefaultsValue stored;
    };
    const Case cases[] = {
        {"selection as text", DefaultsKeys::selectedUIDs, std::string("a")},
        {"selection with a number", DefaultsKeys::selectedUIDs,
         DefaultsArray{std::string("a"), 1.0}},
        {"selection as a dictionary", DefaultsKeys::selectedUIDs, DefaultsDictionary{{"a", true}}},
        {"volumes as a list", DefaultsKeys::deviceVolumes, DefaultsArray{0.5}},
        {"volumes with one word", DefaultsKeys::deviceVolumes,
         DefaultsDictionary{{"a", 0.5}, {"b", std::string("loud")}}},
        {"volumes with NaN", DefaultsKeys::deviceVolumes,
         DefaultsDictionary{{"a", 0.5}, {"b", std::nan("")}}},
        {"welcome as text", DefaultsKeys::welcomeShown, std::string("yes")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        defaults.setValue(testCase.key, testCase.stored);
        auto& appState = makeState();
        EXPECT_THAT(appState.selectedUIDs(), IsEmpty());
        EXPECT_THAT(appState.deviceVolumes(), IsEmpty());
        EXPECT_FALSE(appState.hasShownWelcome());
        // Leaves the key with an empty array, so this case's value cannot reach the next one. An
        // empty array also reads as unset for the volumes and the welcome flag, which expect other
        // types.
        defaults.setValue(testCase.key, DefaultsArray{});
    }
}

TEST_F(AppStateBasics, StoredSelectionOfAMissingDeviceSurvivesUntilTheNextWrite) {
    addOutput("a", "A");
    defaults.setStringArray(DefaultsKeys::selectedUIDs, {"a", "later"});

    makeState();
    // Pruning touches only the selection in memory. The stored list still names "later", which is
    // what lets it return below.
    EXPECT_THAT(state->selectedUIDs(), ElementsAre("a"));
    EXPECT_THAT(*storedSelection(), UnorderedElementsAre("a", "later"));

    // Connected at the next start, it is selected again.
    addOutput("later", "Later");
    makeState();
    EXPECT_THAT(state->selectedUIDs(), ElementsAre("a", "later"));

    // With "later" gone again, the new state holds only "a" in memory. Toggling "b" stores that
    // whole selection, {"a", "b"}, and so the stored "later" is finally lost.
    hardware.removeDevice(*hardware.deviceWithUID("later"));
    makeState();
    addOutput("b", "B");
    state->toggle("b");
    EXPECT_THAT(*storedSelection(), UnorderedElementsAre("a", "b"));
}

TEST_F(AppStateBasics, ToggleSelectsThenDeselectsAndStoresEachTime) {
    addOutput("a", "A");
    auto& appState = makeState();

    appState.toggle("a");
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("a"));
    EXPECT_THAT(*storedSelection(), ElementsAre("a"));
    appState.toggle("a");
    EXPECT_THAT(appState.selectedUIDs(), IsEmpty());
    EXPECT_THAT(*storedSelection(), IsEmpty());
    // Not checked against the list: an unknown UID is selected until the next refresh.
    appState.toggle("unknown");
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("unknown"));
    // One write for each toggle, whether it selects, deselects or names an unknown device.
    EXPECT_EQ(defaults.writeCount(), 3U);
    EXPECT_THAT(journal, ElementsAre("selectedUIDs", "selectedUIDs", "selectedUIDs"));
}

// The stored value and the one sent to the device differ on purpose: 1.5 goes out as 1 and -0.2 as
// 0, on elements 0, 1 and 2, while the settings keep -0.2. The volume for "unlisted" is stored but
// causes no hardware write, as there is no device to send it to.
TEST_F(AppStateBasics, SetVolumeStoresAsGivenAndWritesClamped) {
    addOutput("a", "A");
    auto& appState = makeState();

    appState.setVolume("a", 1.5F);
    appState.setVolume("a", -0.2F);
    appState.setVolume("unlisted", 0.3F);

    EXPECT_EQ(appState.deviceVolumes(),
              (std::map<std::string, float>{{"a", -0.2F}, {"unlisted", 0.3F}}));
    EXPECT_EQ(defaults.floatDictionary(DefaultsKeys::deviceVolumes), appState.deviceVolumes());
    EXPECT_THAT(audioChanges(), ElementsAre("volume a 0=1", "volume a 1=1", "volume a 2=1",
                                            "volume a 0=0", "volume a 1=0", "volume a 2=0"));
}

TEST_F(AppStateBasics, ConnectedSelectedFollowsTheDeviceList) {
    addOutput("c", "C");
    addOutput("a", "A");
    addOutput("b", "B");
    auto& appState = makeState();
    appState.toggle("b");
    appState.toggle("gone");
    appState.toggle("c");
    // The result follows the device order c, a, b and not the order of the toggles, which was b,
    // gone, c. "gone" is selected but not connected, so it is left out.
    EXPECT_THAT(uidsOf(appState.connectedSelected()), ElementsAre("c", "b"));
}

// Two refreshes give three entries each, in a fixed order, although nothing changed between them.
// Anyone observing the state may therefore be told of a value equal to the one it already has.
TEST_F(AppStateBasics, RefreshAnnouncesEveryAssignmentEvenOfEqualValues) {
    const auto a = addOutput("a", "A");
    hardware.makeDefaultOutput(a);
    auto& appState = makeState();
    appState.refresh();
    appState.refresh();
    EXPECT_THAT(journal, ElementsAre("devices", "selectedUIDs", "defaultDeviceUID", "devices",
                                     "selectedUIDs", "defaultDeviceUID"));

    // A failed default read keeps the last value and assigns nothing.
    journal.clear();
    // Only the default output's address fails, so the device list and the selection are still
    // assigned, and "a" stays as the default.
    hardware.failAddress(kAudioHardwareDefaultOutputDeviceAddress, kAudioHardwareNotRunningError);
    appState.refresh();
    EXPECT_EQ(appState.defaultDeviceUID(), "a");
    EXPECT_THAT(journal, ElementsAre("devices", "selectedUIDs"));
}

TEST_F(AppStateBasics, TheListenerRefreshesOncePerReportAndPrunesTheSelection) {
    addOutput("a", "A");
    const auto b = addOutput("b", "B");
    auto& appState = makeState();
    appState.toggle("a");
    appState.toggle("b");
    journal.clear();

    hardware.removeDevice(b);
    hardware.reportDeviceListChange();
    // The report only queues work: nothing is refreshed inside the hardware's call, and the state
    // changes when the loop is turned.
    EXPECT_THAT(journal, IsEmpty());
    loop.runPending();

    EXPECT_THAT(uidsOf(appState.devices()), ElementsAre("a"));
    EXPECT_THAT(appState.selectedUIDs(), ElementsAre("a"));
    // A refresh prunes the selection but does not store it.
    EXPECT_THAT(*storedSelection(), UnorderedElementsAre("a", "b"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "devices"), 2);
}

TEST_F(AppStateBasics, TeardownRemovesTheListenersWhichNeverKeepTheStateAlive) {
    addOutput("a", "A");
    makeState();
    // The device list, the default output and the volume of the single output.
    ASSERT_EQ(hardware.listenerCount(), 3U);

    // A report already handed on when the state goes must find nothing to refresh.
    hardware.reportDeviceListChange();
    ASSERT_TRUE(loop.runOne()); // the hardware's callback, which posts the handler
    // What is left is the handler that would refresh the state. Destroying the state now puts the
    // removal of its listeners between the posting and the running of that handler.
    EXPECT_EQ(loop.pendingCount(), 1U);
    state.reset();
    EXPECT_EQ(hardware.listenerCount(), 0U);
    // A status of noErr shows that each removal matched a listener that was registered.
    for (const auto& removal : hardware.calls(Function::removePropertyListenerBlock)) {
        EXPECT_EQ(removal.status, noErr);
    }
    // Runs the queued handler with the state already gone. There is nothing to compare afterwards;
    // the test passes if the handler returns without touching the destroyed state.
    loop.runUntilIdle();
}

} // namespace
} // namespace echomesh
