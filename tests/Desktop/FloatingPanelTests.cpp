#include "Panel/AppStateBridge.h"
#include "Platform/Window/FloatingPanel.h"
#include "Preview/PreviewScenes.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <any>
#include <memory>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;

// The panel's window over a scripted world, off screen (where Qt cannot raise a window and
// says so: this suite does not count Qt's words).
class FloatingPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qunsetenv("XDG_ACTIVATION_TOKEN");
        world.start();
        bridge = std::make_unique<AppStateBridge>(*world.state, *world.measurement, world.manager,
                                                  world.defaults, world.center);
        panel =
            std::make_unique<FloatingPanel>(*bridge, PanelMode::focusWindow, [] { return true; });
    }

    PreviewWorld world;
    std::unique_ptr<AppStateBridge> bridge;
    std::unique_ptr<FloatingPanel> panel;
};

TEST_F(FloatingPanelTest, OnWaylandTheTokenGoesWithTheNextShowingOnly) {
    // What Qt's Wayland shell would read as the window shows.
    std::vector<std::string> seen;
    QObject::connect(
        &panel->view(), &QWindow::visibleChanged, &panel->view(),
        [&](bool visible) {
            if (visible) {
                seen.push_back(qEnvironmentVariable("XDG_ACTIVATION_TOKEN").toStdString());
            }
        },
        Qt::DirectConnection);

    panel->setActivationToken(QStringLiteral("token-1"));
    panel->orderFrontRegardless();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")) << "left for others to use";
    panel->orderOut();
    panel->orderFrontRegardless();
    EXPECT_THAT(seen, ElementsAre("token-1", ""));
}

TEST_F(FloatingPanelTest, LoadsItsQmlOnceWhenAskedAndTakesWhatWasSetBefore) {
    EXPECT_EQ(panel->view().rootObject(), nullptr) << "loaded at start";
    panel->setMaximumHeight(400);
    panel->load();
    auto* root = panel->view().rootObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("maximumHeight").toDouble(), 400);
    panel->load();
    EXPECT_EQ(panel->view().rootObject(), root);
}

// What the first frame shows is laid out before the window is shown: the size the panel reports
// then is the one it keeps, and the switch sits in the middle of its row.
TEST_F(FloatingPanelTest, TheFirstShowingIsLaidOutAsTheLaterOnes) {
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "the welcome" : "the outputs");
        PreviewWorld fresh;
        fresh.addOutput("builtin", "Built-in Audio", TransportType::builtIn, 48000);
        fresh.start(firstStart).toggle("builtin");
        AppStateBridge freshBridge(*fresh.state, *fresh.measurement, fresh.manager, fresh.defaults,
                                   fresh.center);
        FloatingPanel freshPanel(freshBridge, PanelMode::x11, [] { return true; });
        std::vector<Size> sizes;
        const auto token =
            fresh.center.addObserver(popoverSizeChanged, [&](const Notification& note) {
                sizes.push_back(std::any_cast<Size>(note.object));
            });
        freshPanel.load();
        ASSERT_FALSE(sizes.empty());
        const auto beforeShowing = sizes.back();
        freshPanel.orderFrontRegardless();
        QTest::qWait(300);
        EXPECT_EQ(sizes.back().height, beforeShowing.height);
        if (!firstStart) {
            auto* root = freshPanel.view().rootObject();
            auto* shareSwitch = root->findChild<QQuickItem*>(QStringLiteral("shareSwitch"));
            auto* subtitle = root->findChild<QQuickItem*>(QStringLiteral("toggleSubtitle"));
            ASSERT_TRUE(shareSwitch != nullptr && subtitle != nullptr);
            // The title's top and the subtitle's bottom hold the switch's middle between them.
            const auto* texts = subtitle->parentItem();
            const auto textsMiddle = texts->mapToScene({0, texts->height() / 2}).y();
            const auto switchMiddle = shareSwitch->mapToScene({0, shareSwitch->height() / 2}).y();
            EXPECT_NEAR(switchMiddle, textsMiddle, 1.0);
            EXPECT_EQ(subtitle->height(), subtitle->implicitHeight());
        }
        fresh.center.removeObserver(token);
    }
}

TEST_F(FloatingPanelTest, EscapeAsksToCloseAndTheFrameIsKeptAsAsked) {
    QSignalSpy escape(panel.get(), &FloatingPanel::escapePressed);
    panel->orderFrontRegardless();
    QTest::keyClick(&panel->view(), Qt::Key_Tab);
    QTest::keyClick(&panel->view(), Qt::Key_Escape);
    EXPECT_EQ(escape.size(), 1);

    // A Wayland window never learns where it is: the frame reads back as it was set.
    const Rect frame{{954, 34}, {320, 365}};
    panel->setFrame(frame);
    EXPECT_EQ(panel->frame(), frame);
}

} // namespace
} // namespace echomesh
