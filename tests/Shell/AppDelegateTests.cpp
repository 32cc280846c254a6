#include "Shell/AppDelegate.h"
#include "Shell/ShellFakes.h"
#include "State/AppStateFixture.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class AppDelegateTest : public ThreeOutputsTest {
  protected:
    void launch() {
        makeState();
        delegate.applicationDidFinishLaunching(*state);
    }

    // Lets the monitor's delay pass without running the state's waits to their end.
    void pass(std::chrono::milliseconds delay) {
        loop.advance(delay);
        loop.runPending();
    }

    void showArmed() {
        delegate.showPanel();
        pass(AppDelegate::monitorDelay);
        ASSERT_TRUE(delegate.hasEventMonitor());
    }

    FakeShell shell{loop};
    AppDelegate delegate{loop, center, shell.platform()};
};

TEST_F(AppDelegateTest, LaunchShowsThePlainTitleAndRegistersTheHotKey) {
    launch();

    EXPECT_EQ(shell.statusItem.title, (StatusTitle{"EMX", false}));
    EXPECT_FALSE(shell.panel.visible);
    EXPECT_TRUE(shell.hotKey.registered);
    EXPECT_EQ(delegate.currentContentSize(), (Size{320, 520}));
}

TEST_F(AppDelegateTest, TitleFollowsFuseAndResetButNotAFailedFuse) {
    launch();
    select({"usb", "bt"});

    hardware.failFunction(Function::createAggregateDevice, kAudioHardwareUnspecifiedError);
    state->fuse();
    loop.runUntilIdle();
    ASSERT_TRUE(state->errorMessage().has_value());
    EXPECT_EQ(shell.statusItem.title.text, "EMX");
    hardware.clearFailures();

    state->fuse();
    loop.runUntilIdle();
    EXPECT_EQ(shell.statusItem.title, (StatusTitle{"EMX \u25CF", true}));

    state->reset();
    loop.runUntilIdle();
    EXPECT_EQ(shell.statusItem.title, (StatusTitle{"EMX", false}));
}

TEST_F(AppDelegateTest, HotKeyFusesResetsOrShowsThePanel) {
    launch();

    // One connected selected output, and one selected that is not listed: the panel.
    select({"usb"});
    defaults.setStringArray(DefaultsKeys::selectedUIDs, {"usb", "gone"});
    makeState();
    delegate.applicationDidFinishLaunching(*state);
    shell.hotKey.press();
    loop.runPending();
    EXPECT_TRUE(shell.panel.visible);
    EXPECT_THAT(audioChanges(), IsEmpty());
    delegate.closePanel();

    // Two: a fuse, the panel stays hidden.
    select({"bt"});
    shell.hotKey.press();
    loop.runUntilIdle();
    EXPECT_TRUE(state->aggregate().has_value());
    EXPECT_FALSE(shell.panel.visible);

    // A mix: a reset.
    shell.hotKey.press();
    loop.runUntilIdle();
    EXPECT_FALSE(state->aggregate().has_value());
    EXPECT_FALSE(shell.panel.visible);
}

TEST_F(AppDelegateTest, HotKeyWhileBusyStartsNothing) {
    launch();
    select({"usb", "bt"});
    state->fuse();
    ASSERT_TRUE(state->busy());

    shell.hotKey.press();
    shell.hotKey.press();
    loop.runUntilIdle();

    EXPECT_TRUE(state->aggregate().has_value());
    EXPECT_EQ(hardware.calls(Function::createAggregateDevice).size(), 1U);
    EXPECT_FALSE(shell.panel.visible);
}

TEST_F(AppDelegateTest, PressesRunInOrderEachOnItsOwnTurnAndNotAfterRelease) {
    std::vector<int> runs;
    shell.hotKey.registerHotKey();
    shell.hotKey.action = [&] { runs.push_back(static_cast<int>(runs.size())); };

    shell.hotKey.press();
    shell.hotKey.press();
    EXPECT_THAT(runs, IsEmpty()); // never inside the platform's dispatch
    loop.runOne();
    EXPECT_THAT(runs, ElementsAre(0));
    loop.runOne();
    EXPECT_THAT(runs, ElementsAre(0, 1));

    shell.hotKey.unregisterHotKey();
    shell.hotKey.press();
    loop.runUntilIdle();
    EXPECT_EQ(runs.size(), 2U);
}

TEST_F(AppDelegateTest, PanelHangsUnderTheIconAndFollowsItsContentSize) {
    launch();
    delegate.showPanel();
    // The icon's right edge at 700, its bottom at 24.
    EXPECT_EQ(shell.panel.currentFrame, (Rect{{380, 28}, {320, 520}}));

    // Measured while shown: top and right edges stay.
    center.post(popoverSizeChanged, Size{300, 410.5});
    EXPECT_EQ(shell.panel.currentFrame, (Rect{{400, 28}, {300, 410.5}}));

    // Measured while hidden: kept for the next showing.
    delegate.closePanel();
    center.post(popoverSizeChanged, Size{360, 600});
    EXPECT_EQ(shell.panel.currentFrame.size, (Size{300, 410.5}));
    center.post(popoverSizeChanged, std::string("not a size"));
    delegate.showPanel();
    // Taller than the 576 px work area allows: held to it, and the content told so.
    EXPECT_EQ(shell.panel.currentFrame, (Rect{{340, 28}, {360, 566}}));
    EXPECT_EQ(shell.panel.maximumHeight, 566);
}

TEST_F(AppDelegateTest, ContentMadeAtTheFirstShowingPlacesItBeforeItShows) {
    launch();
    shell.panel.onLoad = [this] {
        EXPECT_FALSE(shell.panel.visible);
        center.post(popoverSizeChanged, Size{320, 365});
    };
    delegate.showPanel();
    EXPECT_TRUE(shell.panel.loaded);
    EXPECT_EQ(shell.panel.currentFrame, (Rect{{380, 28}, {320, 365}}));
}

TEST_F(AppDelegateTest, WithoutIconGeometryThePanelHangsFromThePointer) {
    launch();
    shell.statusItem.frame.reset();
    shell.screens.mouse = {500, 10};

    delegate.showPanel();
    shell.screens.mouse = {10, 300}; // moving away does not drag the panel along
    center.post(popoverSizeChanged, Size{320, 400});

    // Off the bar's edge: the pointer lies on the bar above the 24 px work area.
    EXPECT_EQ(shell.panel.currentFrame, (Rect{{180, 28}, {320, 400}}));
}

TEST_F(AppDelegateTest, WithoutIconGeometryTheHostsClickPointPlacesThePanel) {
    launch();
    shell.statusItem.frame.reset();
    shell.screens.mouse = {100, 300};

    // The click point wins over the pointer when it lies on a screen; the work area starts at 24.
    delegate.togglePanel(Point{600, 12});
    EXPECT_EQ(shell.panel.currentFrame.origin, (Point{280, 28}));
    delegate.togglePanel();

    // Where the pointer is unknown (Wayland) and the host says nothing: the screen's top right.
    shell.screens.pointerKnown = false;
    delegate.togglePanel(Point{0, 0});
    EXPECT_EQ(shell.panel.currentFrame.origin, (Point{474, 28}));
}

TEST_F(AppDelegateTest, ToggleTwiceWithinTheDelayLeavesNoMonitor) {
    launch();
    delegate.togglePanel();
    pass(std::chrono::milliseconds(100));
    delegate.togglePanel();
    pass(std::chrono::milliseconds(100));

    EXPECT_FALSE(shell.panel.visible);
    EXPECT_FALSE(delegate.hasEventMonitor());
    EXPECT_THAT(shell.log.entries, ElementsAre("hot key registered"));
}

TEST_F(AppDelegateTest, ShowingWhileShownLeavesExactlyOneMonitor) {
    launch();
    showArmed();
    shell.statusItem.frame = Rect{{480, 0}, {20, 24}};
    delegate.showPanel();
    EXPECT_EQ(shell.panel.currentFrame.origin, (Point{180, 28}));
    pass(AppDelegate::monitorDelay);

    EXPECT_TRUE(shell.panel.visible);
    EXPECT_EQ(shell.monitors.handlers.size(), 1U);
}

TEST_F(AppDelegateTest, ClicksOutsideClosePanelClicksInsideAndOnTheIconDoNot) {
    launch();
    showArmed();

    struct Case {
        Point mouse;
        bool closes;
    };
    // The panel spans x 380..700 and y 28..548; the icon x 680..700, y 0..24.
    for (const auto& [mouse, closes] : std::vector<Case>{
             {{380, 28}, false}, // minimum edges are inside
             {{699, 547}, false},
             {{690, 10}, false}, // the icon
             {{700, 100}, true}, // maximum edges are outside
             {{100, 100}, true},
         }) {
        if (!shell.panel.visible) {
            showArmed();
        }
        shell.screens.mouse = mouse;
        shell.monitors.click();
        EXPECT_EQ(!shell.panel.visible, closes) << mouse.x << "," << mouse.y;
        EXPECT_EQ(!delegate.hasEventMonitor(), closes);
    }
}

TEST_F(AppDelegateTest, WhereThePointerIsUnknownWhatTheMonitorReportsCloses) {
    launch();
    shell.screens.pointerKnown = false;
    shell.screens.mouse = {500, 100}; // stale: inside the panel when last seen
    showArmed();

    shell.monitors.click();
    EXPECT_FALSE(shell.panel.visible);
}

TEST_F(AppDelegateTest, AClickOnAnIconWithoutGeometryClosesThePanelOnce) {
    launch();
    shell.statusItem.frame.reset();
    showArmed();

    // The monitor sees the click on the icon first, then the tray host reports it.
    shell.monitors.click();
    delegate.togglePanel();
    EXPECT_FALSE(shell.panel.visible);

    pass(AppDelegate::iconClickWindow);
    delegate.togglePanel();
    EXPECT_TRUE(shell.panel.visible);
}

TEST_F(AppDelegateTest, WithoutAMonitorThePanelStaysUntilToggled) {
    launch();
    shell.monitors.available = false;
    delegate.showPanel();
    pass(AppDelegate::monitorDelay);

    EXPECT_TRUE(shell.panel.visible);
    EXPECT_FALSE(delegate.hasEventMonitor());
    delegate.togglePanel();
    EXPECT_FALSE(shell.panel.visible);
}

TEST_F(AppDelegateTest, TerminationReleasesTheHotKeyThenTheMonitorThenRestoresTheAudio) {
    fusedState({"usb", "bt"});
    delegate.applicationDidFinishLaunching(*state);
    showArmed();
    shell.log.entries.clear();
    shell.log.context = [this] { return "after " + std::to_string(audioChanges().size()); };

    delegate.applicationWillTerminate();

    EXPECT_THAT(shell.log.entries,
                ElementsAre("hot key released after 0", "monitor removed after 0"));
    EXPECT_THAT(audioChanges(), ElementsAre("default builtin", ::testing::StartsWith("destroy")));
    EXPECT_TRUE(shell.panel.visible); // the process ends right after; nothing else is torn down
}

TEST(GlobalHotKeyFourCC, PacksUpToFourScalarValues) {
    struct Case {
        std::string text;
        std::uint32_t code;
    };
    for (const auto& [text, code] : std::vector<Case>{
             {"EMX1", 0x454D5831U},
             {"AB", 0x4142U},
             {"", 0U},
             {"EMX1 and more", 0x454D5831U},
             {"\u00E9A", 0xE941U},  // one scalar value, not its two UTF-8 bytes
             {"\u0100A", 0x10041U}, // above 255: overlaps the next byte
         }) {
        EXPECT_EQ(GlobalHotKey::fourCC(text), code) << text;
    }
}

} // namespace
} // namespace echomesh
