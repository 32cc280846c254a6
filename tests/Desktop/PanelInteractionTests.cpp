/*
 * Works the panel's QML with mouse and keys over a scripted world, and checks both what arrives in
 * the state and what the items then show. Tests set up the outputs, start the world and show the
 * panel, sometimes sharing first so that it opens on a running mix. The harness's click settles
 * afterwards, which lets the world's waits pass. Where a moment in between matters, a test sends
 * the mouse event itself and then only processes events or advances the world's clock by a set
 * time. Items are found by object name, and looked up again where a change of state makes them
 * anew.
 */
#include "Desktop/PanelHarness.h"
#include "Panel/PanelStyle.h"
#include "Views/PanelPlacement.h"

#include <QSignalSpy>
#include <cmath>
#include <limits>

namespace echomesh::testing {
namespace {

class Panel : public PanelTest {
  protected:
    // Speakers (the default), a USB DAC and Bluetooth headphones.
    void threeOutputs() {
        // The id is kept because the hardware sets its default by id, while the rows and the state
        // go by UID.
        const auto speakers = world.addOutput("builtin", "Speakers", TransportType::builtIn, 48000);
        world.addOutput("usb", "USB DAC", TransportType::usb, 44100);
        world.addOutput("bt", "Headphones", TransportType::bluetooth, 48000);
        world.hardware.makeDefaultOutput(speakers);
    }

    // Toggling flips a tick, so the three must be unticked when this is called. It works before
    // show() as well: settle() then lets the world's waits pass and leaves the window out.
    void shareAll() {
        for (const auto* uid : {"builtin", "usb", "bt"}) {
            world.state->toggle(uid);
        }
        world.state->fuse();
        settle();
    }
};

// The second click takes the tick away again, which also leaves the selection as shareAll() needs
// it.
TEST_F(Panel, ARowTogglesItsDeviceUnlessItIsDisabled) {
    threeOutputs();
    world.start();
    show();
    click(item("row-bt"));
    EXPECT_TRUE(world.state->selectedUIDs().contains("bt"));
    click(item("row-bt"));
    EXPECT_FALSE(world.state->selectedUIDs().contains("bt"));

    shareAll();
    auto* speakers = item("row-builtin");
    ASSERT_NE(speakers, nullptr);
    ASSERT_TRUE(speakers->property("disabled").toBool());
    // The signal belongs to a QML item, so it is named by a string; there is no C++ member to
    // point to. Counting it shows that the row itself stays silent, not merely that the state
    // ignores it.
    QSignalSpy toggled(speakers, SIGNAL(toggled(QString)));
    click(speakers);
    EXPECT_EQ(toggled.count(), 0);
}

TEST_F(Panel, AVolumeIsReportedOnceWhenTheDragEnds) {
    threeOutputs();
    world.start();
    world.state->setVolume("usb", 0.5F);
    shareAll();
    show();
    auto* slider = find(item("row-usb"), "volumeSlider");
    ASSERT_NE(slider, nullptr);
    auto* handle = slider->property("handle").value<QQuickItem*>();
    ASSERT_NE(handle, nullptr);
    // The handle's centre can travel the available width less the handle's own width, so a
    // fraction of this length is the same fraction of the slider's range.
    const auto track = slider->property("availableWidth").toReal() - handle->width();
    const auto start = centreOf(handle);
    // Counted after the setup, which may have stored things of its own, so only the drag's writes
    // make a difference.
    const auto writes = world.defaults.writeCount();

    QTest::mousePress(view.get(), Qt::LeftButton, {}, start);
    // Six steps of 0.05 take the handle 0.3 of the track to the right, from 0.5 to 0.8. Small
    // steps make it a drag with values in between, each of which could wrongly be stored.
    for (int step = 1; step <= 6; ++step) {
        QTest::mouseMove(view.get(),
                         start + QPoint(static_cast<int>(std::lround(track * 0.05 * step)), 0));
    }
    EXPECT_EQ(world.defaults.writeCount(), writes); // nothing stored while dragging
    settle();
    // Read with the button still down: the live volume must have moved well away from 0.5 while
    // the stored one waits for the release.
    EXPECT_GT(world.state->liveVolumes().at("usb").volume, 0.55F); // but heard at once
    QTest::mouseRelease(view.get(), Qt::LeftButton, {},
                        start + QPoint(static_cast<int>(std::lround(track * 0.3)), 0));
    settle();

    EXPECT_EQ(world.defaults.writeCount(), writes + 1);
    // The release at 0.3 of the track gives 0.5 + 0.3 = 0.8. The tolerance takes in the rounding
    // to whole pixels.
    EXPECT_NEAR(world.state->deviceVolumes().at("usb"), 0.8F, 0.02F);
}

TEST_F(Panel, AMixIsSavedUnderANameTypedInThePanelAndOneClickSharesIt) {
    threeOutputs();
    world.start();
    world.state->toggle("usb");
    world.state->toggle("bt");
    show();
    click(item("saveMixButton"));
    settle();
    // Keys go to the window and from there to the item with focus, so without this the typing
    // below would not reach the field.
    auto* field = item("mixNameField");
    ASSERT_TRUE(field->hasActiveFocus());
    QTest::keyClick(view.get(), Qt::Key_Space);
    QTest::keyClick(view.get(), Qt::Key_Return); // only white space: refused, and said why
    settle();
    EXPECT_TRUE(world.state->namedMixes().empty());
    EXPECT_TRUE(item("mixProblem")->isVisible());
    // The markup and the ampersand are part of the name and must be saved as typed. The pill is
    // found by the same text further down.
    for (const char key : std::string_view("Desk & <b>Sofa</b>")) {
        QTest::keyClick(view.get(), key);
    }
    QTest::keyClick(view.get(), Qt::Key_Return);
    settle();
    ASSERT_EQ(world.state->namedMixes().size(), 1U);
    EXPECT_EQ(world.state->namedMixes().front().name, "Desk & <b>Sofa</b>");
    EXPECT_FALSE(field->isVisible());

    // This click unticks the USB DAC and leaves only the headphones, so a mix of both can only
    // come from the saved one.
    click(item("row-usb")); // ticked otherwise: the pill ticks them again
    click(item("mix-Desk & <b>Sofa</b>"));
    settle();
    ASSERT_TRUE(world.state->aggregate().has_value());
    EXPECT_THAT(world.state->aggregate()->deviceUIDs, ::testing::ElementsAre("usb", "bt"));
    EXPECT_TRUE(item("mix-Desk & <b>Sofa</b>")->property("playing").toBool());
}

TEST_F(Panel, AButtonsToolTipIsMadeWhenThePointerFirstRestsOnItAndShowsItsText) {
    threeOutputs();
    world.start();
    show();
    auto* rescan = item("rescanButton");
    ASSERT_NE(rescan, nullptr);
    // Finds the child that carries the tip's text and reads its item property, which stays null
    // until the tip is made. Each call looks again, so a tip made in the meantime is seen.
    const auto tipOf = [](QQuickItem* button) -> QObject* {
        for (auto* child : button->childItems()) {
            if (child->property("text") == QStringLiteral("Rescan audio devices")) {
                return child->property("item").value<QObject*>();
            }
        }
        return nullptr;
    };
    EXPECT_EQ(tipOf(rescan), nullptr) << "made before anyone asked";
    // Whether controls follow the pointer is the platform's to say; off screen they do not.
    rescan->setProperty("hoverEnabled", true);
    QTest::mouseMove(view.get(), centreOf(rescan));
    // The tip need not appear at once, so its coming and its going are waited for. The check for
    // null is needed here because the tip may not exist yet.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto* tip = tipOf(rescan);
        return tip != nullptr && tip->property("visible").toBool();
    }));
    // Resting on another item ends the hover on the button, and its tip has to go.
    QTest::mouseMove(view.get(), centreOf(item("row-bt")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tipOf(rescan)->property("visible").toBool(); }));
}

TEST_F(Panel, SyncOpensARowPerMemberWhoseSliderSetsTheOffsetWhenLetGo) {
    threeOutputs();
    world.start();
    shareAll();
    show();
    // Kept because a new offset builds the mix again under another device id; the comparison after
    // the release relies on that.
    const auto mixBefore = world.state->aggregate()->multiOutputDeviceID;
    const auto latencyBefore = world.manager.reportedLatencyMs(mixBefore);
    auto* rows = item("syncRows");
    ASSERT_NE(rows, nullptr);
    EXPECT_FALSE(rows->isVisible());
    click(item("syncButton"));
    ASSERT_TRUE(rows->isVisible());

    // The members in their order: Speakers, USB DAC, Headphones.
    auto* headphones = find(rows, "syncRow2");
    ASSERT_NE(headphones, nullptr);
    // Searched from the row and not from the root, since the members' rows use the same names for
    // their parts.
    auto* slider = find(headphones, "syncSlider");
    auto* value = find(headphones, "syncValue");
    ASSERT_TRUE(slider != nullptr && value != nullptr);
    EXPECT_EQ(value->property("text").toString(), QString::fromUtf8("0\u00a0ms"));
    auto* handle = slider->property("handle").value<QQuickItem*>();
    const auto track = slider->property("availableWidth").toReal() - handle->width();
    const auto start = centreOf(handle);
    // Turns a fraction of the track into a point, counted from where the handle stands at the
    // start. With the offset at 0 ms this is also the fraction of the whole range.
    const auto at = [&](double fraction) {
        return start + QPoint(static_cast<int>(std::lround(track * fraction)), 0);
    };

    QTest::mousePress(view.get(), Qt::LeftButton, {}, start);
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(view.get(), at(0.05 * step));
    }
    // The value follows the drag; the mix is left alone until the slider is let go.
    EXPECT_NE(value->property("text").toString(), QString::fromUtf8("0\u00a0ms"));
    EXPECT_TRUE(world.state->syncOffsets().empty());
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at(0.2));
    settle();

    const auto offset = world.state->syncOffsets().at("bt");
    // Letting go at 0.2 of the track gives about 200 ms. The offset moves in steps of 5 ms and the
    // pointer in whole pixels, hence the 10 ms either way.
    EXPECT_NEAR(offset, 200, 10);
    EXPECT_EQ(offset % 5, 0U);
    EXPECT_NE(world.state->aggregate()->multiOutputDeviceID, mixBefore);
    // The offset has to reach the mix that plays, not only the setting kept in the state.
    EXPECT_EQ(world.state->aggregate()->syncOffsetsMs.at("bt"), offset);
    // The rows are made again from the state, and show what it keeps.
    value = find(item("syncRow2"), "syncValue");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->property("text").toString(), QString::fromUtf8("%1\u00a0ms").arg(offset));
    // The card's latency now includes the wait.
    const auto detail = item("cardDetail")->property("text").toString();
    EXPECT_TRUE(detail.contains(QString::number(std::lround(latencyBefore + offset))))
        << detail.toStdString() << " " << latencyBefore;
}

TEST_F(Panel, MeasureListensShowsWhatPlaysThenTheResultPerOutputAndUndoes) {
    threeOutputs();
    world.hardware.addDevice(SimulatedAudioHardware::inputOnlyDevice("mic", "Desk Microphone"));
    // The speakers are heard at 5 and the DAC at 37, so the DAC comes 37 - 5 = 32 ms after the
    // first. The headphones are given no place in the room, which is how they end up not heard.
    world.room.place("builtin", 5);
    world.room.place("usb", 37);
    world.start();
    shareAll();
    show();
    click(item("syncButton"));
    auto* measure = item("measureButton");
    auto* input = item("measureInput");
    ASSERT_TRUE(measure != nullptr && input != nullptr);
    EXPECT_EQ(measure->property("text").toString(), "Measure");
    EXPECT_EQ(input->property("count").toInt(), 2); // the default input, and the microphone
    // Index 0 is the default input and 1 the microphone; the request checked below must carry the
    // microphone's UID.
    input->setProperty("currentIndex", 1);

    // Under way: what plays and how far it is, and Measure becomes Cancel.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(measure));
    // After 6.5 s the second of the three outputs has its turn, so the status names the USB DAC.
    world.loop.advance(std::chrono::milliseconds(6500));
    QCoreApplication::processEvents();
    auto* status = item("measurementStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->property("text").toString(),
              "Listening with the microphone: USB DAC plays (output 2 of 3)");
    EXPECT_EQ(item("measurementHint")->property("text").toString(), "A quiet room measures best.");
    EXPECT_EQ(measure->property("text").toString(), "Cancel");
    // An offset changed by hand midway would upset what is being measured, so the sliders are
    // locked meanwhile.
    EXPECT_FALSE(find(item("syncRow0"), "syncSlider")->isEnabled());
    EXPECT_EQ(world.room.requests().front().inputUID, "mic");

    settle();
    EXPECT_FALSE(item("measurementStatus")->isVisible());
    // Looks the row up at each call, because the rows are made again when the offsets change and
    // an older pointer could be left dangling.
    const auto resultOf = [this](int row) {
        return find(item(QStringLiteral("syncRow%1").arg(row)), "syncResult")
            ->property("text")
            .toString();
    };
    EXPECT_EQ(resultOf(0), "Sounds first (sure)");
    EXPECT_EQ(resultOf(1), QString::fromUtf8("32\u00a0ms after the first (sure)"));
    EXPECT_EQ(resultOf(2), "Not heard: bring the microphone closer, or turn this output up");
    // Only the DAC gets an entry: the speakers sound first and need none, and an output that was
    // not heard is left as it was.
    EXPECT_EQ(world.state->syncOffsets(), (SyncOffsets{{"usb", 32}}));
    EXPECT_EQ(find(item("syncRow1"), "syncValue")->property("text").toString(),
              QString::fromUtf8("32\u00a0ms"));

    // Undo gives the offsets back, and the results go with it.
    auto* undo = item("undoMeasurementButton");
    ASSERT_TRUE(undo != nullptr && undo->isVisible());
    click(undo);
    EXPECT_TRUE(world.state->syncOffsets().empty());
    EXPECT_FALSE(item("undoMeasurementButton")->isVisible());
    EXPECT_EQ(resultOf(1), "");

    // Cancel stops it and says so.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(measure));
    world.loop.advance(std::chrono::milliseconds(500));
    QCoreApplication::processEvents();
    // Measure is now Cancel, so the same button stops the run. Settling is right here, as the end
    // state is what is read.
    click(measure);
    EXPECT_FALSE(world.measurement->measuring());
    EXPECT_EQ(item("measurementFailure")->property("text").toString(),
              "The measurement was cancelled; nothing was changed.");
    EXPECT_TRUE(world.state->syncOffsets().empty());
}

TEST_F(Panel, AllowShowsTheWorkingPanelForGood) {
    threeOutputs();
    // Started as a first start, which is what brings up the welcome in place of the working panel.
    world.start(true);
    show();
    ASSERT_NE(item("welcomeGate"), nullptr);
    ASSERT_TRUE(item("welcomeGate")->isVisible());
    EXPECT_FALSE(item("subtitle")->isVisible());

    click(item("allowButton"));
    // The stored flag is what makes it last; hiding the gate alone would hold only for this panel.
    EXPECT_EQ(world.defaults.boolValue(DefaultsKeys::welcomeShown), true);
    EXPECT_FALSE(item("welcomeGate")->isVisible());
    EXPECT_TRUE(item("subtitle")->isVisible());
}

TEST_F(Panel, DismissClearsTheEventAndLeavesTheMix) {
    threeOutputs();
    world.start();
    shareAll();
    // The output is lost before the panel exists, so the banner has to come from the event kept in
    // the state. Two outputs remain, and the mix goes on with them.
    world.hardware.removeDevice(*world.hardware.deviceWithUID("bt"));
    show();
    auto* banner = item("disconnectBanner");
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(banner->isVisible());

    click(find(banner, "bannerAction1"));
    EXPECT_EQ(world.state->disconnectEvent(), std::nullopt);
    EXPECT_TRUE(world.state->aggregate().has_value());
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(Panel, TheSwitchNeedsTwoReadyDevicesAndGivesWayWhileBusy) {
    threeOutputs();
    world.start();
    world.state->toggle("usb");
    show();
    auto* toggle = item("shareSwitch");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isEnabled());

    world.state->toggle("builtin");
    settle();
    ASSERT_TRUE(toggle->isEnabled());
    // Only the click is delivered and the world's waits are not passed, so the fuse is still under
    // way and the busy state can be seen.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(toggle));
    QCoreApplication::processEvents();
    EXPECT_TRUE(world.state->busy());
    EXPECT_FALSE(toggle->isVisible());
    EXPECT_TRUE(item("busyIndicator")->isVisible());

    settle(); // the fuse's wait passes
    EXPECT_TRUE(world.state->aggregate().has_value());
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_TRUE(toggle->property("checked").toBool());
}

TEST_F(Panel, TheMeterRunsOnlyWhileItCanBeSeen) {
    threeOutputs();
    world.start();
    shareAll();
    show();
    auto* meter = item("meter");
    ASSERT_NE(meter, nullptr);
    // Looked up as a plain QObject, since the clock is asked only for its running property and
    // need not be a visual item.
    auto* clock = meter->findChild<QObject*>("meterClock");
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->property("running").toBool());

    // Hiding the window must stop the clock although the mix plays on, and showing it must start
    // it again. The reset further down covers the other condition: a visible panel without a mix.
    view->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(clock->property("running").toBool());
    view->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(clock->property("running").toBool());

    world.state->reset();
    settle();
    EXPECT_FALSE(clock->property("running").toBool());
}

TEST_F(Panel, TheListIsAsTallAsItsContentUpTo340) {
    threeOutputs();
    world.start();
    show();
    auto* list = item("deviceList");
    ASSERT_NE(list, nullptr);
    const auto contentHeight = list->property("contentHeight").toReal();
    // The three rows have to fit below the limit, or the equality that follows would not test the
    // height of the content.
    ASSERT_LT(contentHeight, 340);
    EXPECT_DOUBLE_EQ(list->height(), contentHeight);

    // Ten more rows push the content past 340, where the list stops growing and has to scroll.
    for (int index = 0; index < 10; ++index) {
        world.addOutput("hdmi" + std::to_string(index), "Monitor", TransportType::hdmi, 48000);
    }
    settle();
    EXPECT_GT(list->property("contentHeight").toReal(), 340);
    EXPECT_DOUBLE_EQ(list->height(), 340);
}

TEST_F(Panel, ABannerAppearingReportsTheNewSize) {
    threeOutputs();
    world.start();
    std::vector<Size> sizes;
    // Observed before the panel is shown, so the size reported while it loads is caught as the one
    // to compare with.
    world.center.addObserver(popoverSizeChanged, [&sizes](const Notification& notification) {
        sizes.push_back(std::any_cast<Size>(notification.object));
    });
    show();
    ASSERT_FALSE(sizes.empty());
    const auto before = sizes.back();
    EXPECT_EQ(before.width, 320);

    // Making the aggregate device is set to fail, so the fuse ends in an error and the error
    // banner appears.
    world.hardware.failFunction(SimulatedAudioHardware::Function::createAggregateDevice,
                                kAudio_ParamError);
    world.state->toggle("usb");
    world.state->toggle("bt");
    world.state->fuse();
    settle();
    ASSERT_TRUE(item("errorBanner")->isVisible());
    EXPECT_GT(sizes.back().height, before.height);
}

TEST_F(Panel, EightOutputsInAMixWithABannerStayOnAnEightHundredPixelScreen) {
    for (int index = 0; index < 8; ++index) {
        world.addOutput("out" + std::to_string(index), "Output " + std::to_string(index),
                        index % 2 == 0 ? TransportType::usb : TransportType::bluetooth, 48000);
    }
    auto& state = world.start();
    for (int index = 0; index < 8; ++index) {
        state.toggle("out" + std::to_string(index));
    }
    state.fuse();
    settle();
    // Removing a member of the mix adds the disconnect banner to the full list and the card, which
    // makes the panel taller still.
    world.hardware.removeDevice(*world.hardware.deviceWithUID("out7"));
    show();
    auto* root = view->rootObject();
    // The height without a limit, kept to see at the end that the limits leave nothing behind.
    const auto unbounded = root->height();

    // A 27 px bar at the top of an 800 px screen.
    const auto limit = PanelPlacement::maximumHeight({{0, 27}, {1280, 773}});
    root->setProperty("maximumHeight", limit);
    settle();
    EXPECT_LE(root->height(), limit);
    // Maps an item into the root's coordinates and asks for its full height to lie inside, so one
    // cut off at the bottom fails.
    const auto within = [root](const QQuickItem* target) {
        const auto frame =
            target->mapRectToItem(root, QRectF(0, 0, target->width(), target->height()));
        return frame.top() >= 0 && frame.bottom() <= root->height();
    };
    EXPECT_TRUE(within(item("shareSwitch")));
    EXPECT_TRUE(within(item("aggregateCard")));
    EXPECT_TRUE(within(item("disconnectBanner")));
    EXPECT_TRUE(within(item("deviceList")));
    // The list gives up height to make room for the rest, but not below its minimum.
    EXPECT_GE(item("deviceList")->height(), PanelStyle::minimumListHeight());

    // Far shorter: the whole panel scrolls, and what is below can be scrolled to.
    root->setProperty("maximumHeight", 300);
    settle();
    EXPECT_EQ(root->height(), 300);
    auto* scroller = item("panelScroller");
    EXPECT_TRUE(scroller->property("interactive").toBool());
    EXPECT_GT(scroller->property("contentHeight").toReal(), 300);

    // An infinite maximum lifts the limit: the panel must return to its first height and stop
    // scrolling.
    root->setProperty("maximumHeight", std::numeric_limits<double>::infinity());
    settle();
    EXPECT_EQ(root->height(), unbounded);
    EXPECT_FALSE(scroller->property("interactive").toBool());
}

TEST_F(Panel, TickingARowDoesNotMoveTheRows) {
    threeOutputs();
    world.start();
    show();
    // Ticking a wired and then a wireless output brings the sync note.
    click(item("row-usb"));
    auto* headphones = item("row-bt");
    auto* dac = item("row-usb");
    // Taken after the first tick and before the second, so the only change between the two
    // readings is the one that brings the note.
    const auto before = headphones->mapToScene({0, 0});
    const auto dacBefore = dac->mapToScene({0, 0});
    click(headphones);
    // Without the note on screen, rows that stay in place would prove nothing.
    ASSERT_TRUE(item("latencyHint")->isVisible());
    EXPECT_EQ(headphones->mapToScene({0, 0}), before);
    EXPECT_EQ(dac->mapToScene({0, 0}), dacBefore);
}

} // namespace
} // namespace echomesh::testing
