// The program's ways in, end to end: the tray and panel clicked, the hot key pressed, the
// command line run, against a private PulseAudio server.

#include "EndToEnd/DesktopEndToEnd.h"
#include "EndToEnd/PropertiesSpy.h"
#include "Support/ToneCheck.h"

namespace echomesh::testing {
namespace {

using namespace std::chrono_literals;

// The app runs inside the test process, so its state can be read directly while clicks and keys
// arrive from outside through the X server. The steps build on each other: a wait that later steps
// depend on is an ASSERT, and a mere observation is an EXPECT.
TEST_F(DesktopEndToEnd, ClickTickShareListenHotKeyAndClickAway) {
    EchomeshOptions options;
    options.server = server->address();
    EchomeshApp app(options);
    app.applicationDidFinishLaunching(true);
    auto& panel = app.panel();
    // The panel's QML loads once the icon is up, and the shell knows its size from then on.
    EXPECT_EQ(panel.view().rootObject(), nullptr);
    // This has to end the test on failure, because the next line and every item lookup below go
    // through the root object.
    ASSERT_TRUE(waitFor([&] { return panel.view().rootObject() != nullptr; }));
    EXPECT_EQ(app.delegate().currentContentSize().height, panel.view().rootObject()->height());

    // The tray embeds the icon and tells where it is (until then the icon's window is at 0,0).
    ASSERT_TRUE(waitFor([&] {
        const auto geometry = app.tray().icon().geometry();
        return !geometry.isEmpty() && geometry.topLeft() != QPoint(0, 0);
    }));
    // A copy of the rectangle, taken only once the icon is embedded. The panel's position and the
    // title's colour are both checked against it for the rest of the test.
    const auto icon = app.tray().icon().geometry();
    EXPECT_FALSE(titleIsGreen(icon));

    clickAt(icon.center());
    ASSERT_TRUE(waitFor([&] { return panel.isVisible(); }));
    // The panel hangs 4 pixels below the icon with their right edges in line: for an icon at 700,0
    // of 24 by 24, its top is at 28 and its right edge at 724. The sum x + width is used because
    // QRect::right() gives one less.
    ASSERT_TRUE(waitFor([&] {
        const auto frame = panel.view().geometry();
        return frame.y() == icon.y() + icon.height() + 4 &&
               frame.x() + frame.width() == icon.x() + icon.width();
    })) << "panel at "
        << panel.view().geometry().x() << "," << panel.view().geometry().y();

    // Looks the item up afresh on each call, since the output rows are not there from the start.
    // Until a row exists the result is null, which the wait for the DAC's row relies on.
    const auto item = [&](const QString& name) {
        return findItem(panel.view().rootObject(), name);
    };
    clickItem(item("allowButton"));
    ASSERT_TRUE(waitFor([&] { return item(QString::fromStdString("row-" + usbDAC)) != nullptr; }));
    clickItem(item(QString::fromStdString("row-" + usbDAC)));
    clickItem(item(QString::fromStdString("row-" + headphones)));
    // Both ticks must have reached the state before the switch is clicked, as sharing takes at
    // least two outputs.
    ASSERT_TRUE(waitFor([&] { return app.appState().selectedUIDs().size() == 2; }));

    clickItem(item("shareSwitch"));
    ASSERT_TRUE(waitFor([&] { return sharing(); }));
    EXPECT_TRUE(waitFor([&] { return titleIsGreen(icon); }));

    // The HDMI output is measured as a control: it was never ticked, so it must stay silent while
    // the two members sound. The limits of 0.1 and 0.01 lie a factor of ten apart, which keeps a
    // faint signal from counting as either.
    const auto loudness = loudnessOfTone(*server, {usbDAC, headphones, hdmi});
    EXPECT_GT(loudness.at(usbDAC), 0.1);
    EXPECT_GT(loudness.at(headphones), 0.1);
    EXPECT_LT(loudness.at(hdmi), 0.01);

    // Other combinations with D are not ours; the hot key switches sharing off, and the panel
    // stays where it is.
    xdotool({"key", "ctrl+alt+shift+d", "ctrl+d", "alt+d"});
    // That nothing happens cannot be polled for, so a fixed pause gives a wrong reaction time to
    // show before sharing is checked.
    QTest::qWait(300);
    EXPECT_TRUE(sharing());
    xdotool({"key", "ctrl+alt+d"});
    // Both conditions must hold in the same poll: the default output is back and the combined sink
    // is unloaded, whichever comes first.
    ASSERT_TRUE(waitFor([&] { return defaultSink() == builtIn && !combinedSinkLoaded(); }));
    EXPECT_TRUE(waitFor([&] { return !titleIsGreen(icon); }));
    EXPECT_TRUE(panel.isVisible());

    // A click on the desktop closes the panel and still reaches the desktop.
    clickAt({100, 600});
    EXPECT_TRUE(waitFor([&] { return !panel.isVisible(); }));
}

TEST_F(DesktopEndToEnd, TheTrayMenuOffersEveryAction) {
    // Saved mixes are stored flat, one entry per output, and entries with the same name form one
    // mix. The two entries here therefore make a single mix of the DAC and the headphones, and a
    // single menu item.
    storeSettings(QStringLiteral(R"({"welcomeShown": true, "savedMixes": [
        {"mix": "Desk & Sofa", "output": "%1"}, {"mix": "Desk & Sofa", "output": "%2"}]})")
                      .arg(QString::fromStdString(usbDAC), QString::fromStdString(headphones))
                      .toUtf8());
    EchomeshOptions options;
    options.server = server->address();
    EchomeshApp app(options);
    app.applicationDidFinishLaunching(true);
    // Compares the whole text, so an ampersand must be given doubled, as the menu holds it. The
    // failure is recorded with ADD_FAILURE because a fatal ASSERT cannot be used in a function
    // that returns a value.
    const auto action = [&](const QString& text) -> QAction* {
        for (auto* candidate : app.tray().icon().contextMenu()->actions()) {
            if (candidate->text() == text) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no menu item " << qPrintable(text);
        return nullptr;
    };

    action("Show Panel")->trigger();
    EXPECT_TRUE(app.panel().isVisible());

    // "Share Audio" follows the panel's switch: usable once two outputs are ticked.
    auto* share = action("Share Audio");
    // QAction ignores trigger() while it is disabled, so the enabled state is checked before the
    // action is used. The same object is read throughout, which means the menu has to update it in
    // place.
    EXPECT_FALSE(share->isEnabled());
    app.appState().toggle(usbDAC);
    app.appState().toggle(headphones);
    // No wait here: the action has to follow the second tick at once.
    EXPECT_TRUE(share->isEnabled());
    share->trigger();
    ASSERT_TRUE(waitFor([&] { return sharing(); }));
    EXPECT_TRUE(waitFor([&] { return share->isChecked(); }));
    share->trigger();
    // The default output can be back before the switch-off is complete, so the next wait also asks
    // for the mix to be gone and the app to be idle before another one is started.
    ASSERT_TRUE(waitFor([&] { return defaultSink() == builtIn; }));

    // A saved mix is one click away; its "&" is the name's, no mnemonic.
    ASSERT_TRUE(waitFor([&] { return !app.appState().aggregate() && !app.appState().busy(); }));
    auto* saved = action("Desk && Sofa");
    EXPECT_FALSE(saved->isChecked());
    saved->trigger();
    ASSERT_TRUE(waitFor([&] { return sharing(); }));
    EXPECT_TRUE(waitFor([&] { return saved->isChecked(); }));
    // The general switch also ends a mix that was started from its saved entry.
    share->trigger();
    ASSERT_TRUE(waitFor([&] { return defaultSink() == builtIn; }));

    // Only the presence of this item is checked: the lookup fails if it is missing, and nothing is
    // asserted about the rescan itself.
    action("Rescan audio devices")->trigger();
    const auto entry = configFolder + "/autostart/com.echomesh.Echomesh.desktop";
    auto* login = action("Start at login");
    EXPECT_FALSE(login->isChecked());
    // The autostart file and the check mark must change together, and both are read straight after
    // the trigger, so the file has to be written or removed before trigger() returns.
    login->trigger();
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(login->isChecked());
    login->trigger();
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(login->isChecked());
}

TEST_F(DesktopEndToEnd, TheProgramGivesTheDefaultBackOnSigterm) {
    // The headphones sound late: the mix holds the DAC back through a stage of its own.
    storeSettings(QStringLiteral(R"({"welcomeShown": true, "selectedUIDs": ["%1", "%2"],
                                     "syncOffsets": {"%2": 150}})")
                      .arg(QString::fromStdString(usbDAC), QString::fromStdString(headphones))
                      .toUtf8());
    // The program runs as a process of its own here, since its reaction to a signal and its exit
    // code can only be seen from outside.
    const auto environment = programEnvironment();
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(ECHOMESH_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());
    auto bus = QDBusConnection::sessionBus();
    // Owning the bus name is the sign that the first program is up. Without this wait the second
    // start could come too early to find it.
    ASSERT_TRUE(waitFor([&] {
        return bus.interface()
            ->isServiceRegistered(QStringLiteral("com.echomesh.Echomesh"))
            .value();
    }));

    // A second start shows the running program's panel and leaves.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(ECHOMESH_PROGRAM), {});
    // Ending by itself with code 0 shows that the second process handed over rather than staying
    // as another instance.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitFor([] {
        // xdotool exits with 0 only when a window matches. The search is limited to visible
        // windows and the name is anchored at both ends, so a hidden panel or a longer title does
        // not count.
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {"search", "--onlyvisible", "--name", "^Echomesh$"});
        return search.waitForFinished() && search.exitCode() == 0;
    })) << "the running program's panel is not shown";

    // The hot key fuses the two stored outputs, Caps Lock on or not.
    xdotool({"key", "Caps_Lock", "ctrl+alt+d", "Caps_Lock"});
    ASSERT_TRUE(waitFor([&] { return sharing(); }));
    EXPECT_TRUE(delayStageLoaded());

    // terminate() sends SIGTERM. A process that did not handle it would be reported as CrashExit,
    // so a normal exit with 0 proves an orderly end. The sinks are then checked without waiting:
    // everything must be undone before the process is gone.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(defaultSink(), builtIn);
    EXPECT_FALSE(combinedSinkLoaded());
    EXPECT_FALSE(delayStageLoaded());
}

// One running program is taken through a whole session, and what a step leaves behind is checked
// later: the 7 ms offset outlives the mix, and the volume of 35% carries over to the next one.
// Moving a step changes what the later ones should find.
TEST_F(DesktopEndToEnd, TheCommandLineDrivesTheRunningProgram) {
    storeSettings(QStringLiteral(R"({"welcomeShown": true, "selectedUIDs": ["%1", "%2"],
        "savedMixes": [{"mix": "Küche", "output": "%1"}, {"mix": "Küche", "output": "%3"}]})")
                      .arg(QString::fromStdString(usbDAC), QString::fromStdString(headphones),
                           QString::fromStdString(hdmi))
                      .toUtf8());
    const auto environment = programEnvironment();
    const auto echomesh = [&](const QStringList& arguments) { return run(environment, arguments); };

    // Exit code 1 stands for a command that is well formed but cannot be carried out now, such as
    // this one with no program to ask. Code 2, further down, is for arguments that are wrong in
    // themselves.
    const auto absent = echomesh({"--status"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.errors, "echomesh: Echomesh is not running.\n");

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ECHOMESH_PROGRAM), {});
    // Polls with the real command, so the test goes on only when the program answers requests, not
    // merely when its process exists.
    ASSERT_TRUE(waitFor([&] { return echomesh({"--status"}).status == 0; }));
    // Set up before the first change, so that no announcement is missed. Announcements arrive
    // apart from a command's return, which is why they are waited for while the state itself is
    // checked at once.
    PropertiesSpy spy(QStringLiteral("com.echomesh.Echomesh"),
                      QStringLiteral("/com/echomesh/Echomesh"));

    const auto on = echomesh({"--share", "on"});
    EXPECT_EQ(on.status, 0) << qPrintable(on.errors);
    EXPECT_TRUE(sharing()); // done when the command returns
    const auto json = echomesh({"--status", "--json"});
    EXPECT_EQ(json.status, 0);
    // Compared as text from the first character, so the order of the keys and the spacing are part
    // of what is promised to scripts.
    EXPECT_TRUE(json.output.startsWith(R"({"sharing": true, "busy": false, "selectedOutputs": [)"))
        << qPrintable(json.output);
    EXPECT_TRUE(json.output.contains(QString::fromStdString(usbDAC)));
    EXPECT_TRUE(waitFor(
        [&] { return spy.announced.contains("Sharing") && spy.announced.contains("MixMembers"); }));

    // An offset is in place when the command returns, and said by the status.
    const auto offset = echomesh({"--offset", QString::fromStdString(usbDAC), "120"});
    EXPECT_EQ(offset.status, 0) << qPrintable(offset.errors);
    EXPECT_TRUE(delayStageLoaded());
    EXPECT_TRUE(sharing());
    const auto status = echomesh({"--status"}).output;
    EXPECT_TRUE(status.contains(QStringLiteral("Sync offsets:\n")) &&
                status.contains(QString::fromStdString(usbDAC) + QStringLiteral("): 120 ms\n")))
        << qPrintable(status);
    EXPECT_TRUE(waitFor([&] { return spy.announced.contains("SyncOffsets"); }));
    // Any whole millisecond is kept as given; what is not one is refused, and says why.
    const auto seven = echomesh({"--offset", QString::fromStdString(usbDAC), "7"});
    EXPECT_EQ(seven.status, 0) << qPrintable(seven.errors);
    EXPECT_TRUE(echomesh({"--status"})
                    .output.contains(QString::fromStdString(usbDAC) + QStringLiteral("): 7 ms\n")));
    // A value with a leading dash could be taken for an unknown option, which also ends with 2.
    // The message is checked to show that it got as far as the range check.
    const auto negative = echomesh({"--offset", QString::fromStdString(usbDAC), "-1"});
    EXPECT_EQ(negative.status, 2);
    EXPECT_TRUE(negative.errors.contains("whole number of milliseconds from 0 to 5000"))
        << qPrintable(negative.errors);
    EXPECT_EQ(echomesh({"--status", "--bogus"}).status, 2);
    EXPECT_EQ(echomesh({"--offset", "nobody", "5"}).status, 1);
    // One past the upper limit of 5000, followed by a call with the value left out.
    EXPECT_EQ(echomesh({"--offset", QString::fromStdString(usbDAC), "5001"}).status, 2);
    EXPECT_EQ(echomesh({"--offset", QString::fromStdString(usbDAC)}).status, 2);

    // The mix's own volume, said by the status; what is no percentage is refused.
    EXPECT_EQ(echomesh({"--volume", "35%"}).status, 0);
    EXPECT_TRUE(echomesh({"--status", "--json"}).output.contains(R"("volumePercent": 35,)"));
    EXPECT_TRUE(echomesh({"--status"}).output.contains("Volume: 35%\n"));
    EXPECT_EQ(echomesh({"--volume", "150"}).status, 2);
    EXPECT_EQ(echomesh({"--volume", "loud"}).status, 2);
    EXPECT_TRUE(waitFor([&] { return spy.announced.contains("Volume"); }));

    // With a mix playing, the toggle switches off, and the sinks are gone by the time the command
    // returns.
    EXPECT_EQ(echomesh({"--toggle"}).status, 0);
    EXPECT_EQ(defaultSink(), builtIn);
    EXPECT_FALSE(combinedSinkLoaded());
    EXPECT_FALSE(delayStageLoaded());
    // The offset stays for the next mix.
    EXPECT_TRUE(echomesh({"--status"})
                    .output.startsWith("Sharing: off\nSelected outputs: none\nSync offsets:\n"));

    // Switching off let go of the ticks: nothing to share now.
    const auto refused = echomesh({"--share", "on"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.errors.contains("Fewer than two of the selected outputs are connected"))
        << qPrintable(refused.errors);
    EXPECT_EQ(echomesh({"--share", "maybe"}).status, 2);
    EXPECT_EQ(echomesh({"--volume", "50"}).status, 1); // no mix to set it of

    // A saved mix, picked by its name, plays on its outputs.
    const auto kitchen = echomesh({"--mix", "Küche"});
    EXPECT_EQ(kitchen.status, 0) << qPrintable(kitchen.errors);
    // At the mix volume the last mix had.
    const auto playing = echomesh({"--status"}).output;
    EXPECT_TRUE(playing.contains("Saved mix: Küche\nVolume: 35%\n")) << qPrintable(playing);
    // Back to full volume before measuring, since a mix turned down to 35% would also lower the
    // tone that is held against the 0.1 limit.
    EXPECT_EQ(echomesh({"--volume", "100"}).status, 0);
    // The headphones were ticked earlier but are not in this mix, so their silence shows that
    // picking a saved mix replaces the selection.
    const auto loudness = loudnessOfTone(*server, {usbDAC, hdmi, headphones});
    EXPECT_GT(loudness.at(usbDAC), 0.1);
    EXPECT_GT(loudness.at(hdmi), 0.1);
    EXPECT_LT(loudness.at(headphones), 0.01);
    const auto nowhere = echomesh({"--mix", "Nowhere"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_TRUE(nowhere.errors.contains("Nowhere")) << qPrintable(nowhere.errors);

    // Started where there is no display, the program says so rather than aborting.
    QProcess headless;
    // This start happens while the first program still runs. The missing display must be reported
    // with code 1, and not be hidden by the handover that lets a second start leave with 0.
    auto withoutDisplay = environment;
    withoutDisplay.insert("DISPLAY", ":99");
    headless.setProcessEnvironment(withoutDisplay);
    headless.start(QStringLiteral(ECHOMESH_PROGRAM), {});
    ASSERT_TRUE(headless.waitForFinished(10000));
    EXPECT_EQ(headless.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(headless.exitCode(), 1);
    EXPECT_EQ(headless.readAllStandardError(),
              "echomesh: cannot reach the X display named by DISPLAY.\n");

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
}

TEST_F(DesktopEndToEnd, TheCommandLineMeasuresTheMixCancelsAndUndoes) {
    storeTwoTickedOutputs();
    // A room that hears the headphones 150 ms after the DAC.
    server->addSink({"room", 48000, {}});
    // Each loopback copies what one output plays into the room with its own latency, so the
    // headphones arrive 170 - 20 = 150 ms after the DAC. The maximum equals the wanted latency to
    // keep the module from raising it by itself.
    for (const auto& [member, latencyMs] : {std::pair{usbDAC, 20}, std::pair{headphones, 170}}) {
        server->pactl({"load-module", "module-loopback", "source=" + member + ".monitor",
                       "sink=room", "latency_msec=" + std::to_string(latencyMs),
                       "max_latency_msec=" + std::to_string(latencyMs)});
    }
    const auto environment = programEnvironment();
    const auto echomesh = [&](const QStringList& arguments) { return run(environment, arguments); };
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ECHOMESH_PROGRAM), {});
    ASSERT_TRUE(waitFor([&] { return echomesh({"--status"}).status == 0; }));

    const auto withoutMix = echomesh({"--measure-sync"});
    EXPECT_EQ(withoutMix.status, 1);
    EXPECT_TRUE(withoutMix.errors.contains("Share Audio on")) << qPrintable(withoutMix.errors);
    ASSERT_EQ(echomesh({"--share", "on"}).status, 0);

    // Cancelled midway: it says so, and no offset is set.
    QProcess cancelled;
    cancelled.setProcessEnvironment(environment);
    cancelled.start(QStringLiteral(ECHOMESH_PROGRAM),
                    {"--measure-sync", "--input", "room.monitor"});
    // Gives the command time to start and get the measurement under way, so that the interrupt,
    // the same signal as Ctrl+C, falls in the middle of it.
    QTest::qWait(1500);
    ::kill(static_cast<pid_t>(cancelled.processId()), SIGINT);
    ASSERT_TRUE(cancelled.waitForFinished(10000));
    EXPECT_EQ(cancelled.exitCode(), 1);
    EXPECT_TRUE(cancelled.readAllStandardError().contains("cancelled"));
    EXPECT_FALSE(delayStageLoaded());

    // The room's monitor takes the place of a microphone. That this run succeeds also shows that
    // the cancelled one left the program free to measure again.
    const auto measured = echomesh({"--measure-sync", "--input", "room.monitor", "--json"});
    EXPECT_EQ(measured.status, 0) << qPrintable(measured.errors);
    const auto report = QJsonDocument::fromJson(measured.output.toUtf8()).object();
    const auto outputs = report.value("outputs").toArray();
    ASSERT_EQ(outputs.size(), 2) << qPrintable(measured.output);
    for (const auto& output : outputs) {
        EXPECT_TRUE(output.toObject().value("heard").toBool()) << qPrintable(measured.output);
    }
    const auto late = outputs.at(1).toObject();
    EXPECT_EQ(late.value("uid").toString().toStdString(), headphones);
    EXPECT_NEAR(late.value("lateByMs").toDouble(), 150, 5);
    // The mix plays with it when the command returns.
    EXPECT_TRUE(delayStageLoaded());
    // The measured lateness becomes the headphones' own offset, in whole milliseconds; it is read
    // from the report because it may differ from 150 by a few, and the status must show exactly
    // the same number.
    const auto offset = late.value("offsetMs").toInt();
    EXPECT_NEAR(offset, 150, 5);
    EXPECT_TRUE(echomesh({"--status"})
                    .output.contains(QString::fromStdString(headphones) +
                                     "): " + QString::number(offset) + " ms\n"));

    // Undoing restores the state before the measurement, here no offsets at all, so the whole
    // heading leaves the status. There is one step to undo: a second call finds nothing and ends
    // with 1.
    EXPECT_EQ(echomesh({"--undo-measure-sync"}).status, 0);
    EXPECT_FALSE(delayStageLoaded());
    EXPECT_FALSE(echomesh({"--status"}).output.contains("Sync offsets:"));
    EXPECT_EQ(echomesh({"--undo-measure-sync"}).status, 1);

    // The program dies during a measurement: the command says so, not that it never ran.
    QProcess orphaned;
    orphaned.setProcessEnvironment(environment);
    orphaned.start(QStringLiteral(ECHOMESH_PROGRAM), {"--measure-sync", "--input", "room.monitor"});
    QTest::qWait(1500);
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    // The command is still waiting for its answer when the program is killed, so it has to notice
    // the loss by itself within this time instead of hanging.
    ASSERT_TRUE(orphaned.waitForFinished(10000));
    EXPECT_EQ(orphaned.exitCode(), 1);
    const auto said = orphaned.readAllStandardError();
    EXPECT_TRUE(said.contains("ended before it answered")) << said.toStdString();
    EXPECT_TRUE(program.waitForFinished(10000));
}

TEST_F(DesktopEndToEnd, WithLanguageGermanTheProgramAnswersInGerman) {
    storeSettings(R"({"welcomeShown": true})");
    const auto german = programEnvironment("de");
    // The help needs no running program, so the translation of the command line is tested by
    // itself first.
    const auto help = run(german, {"--help"});
    EXPECT_EQ(help.status, 0);
    // Qt's own lines too, from the system's Qt translations.
    EXPECT_TRUE(help.output.contains("Optionen:")) << qPrintable(help.output);
    EXPECT_TRUE(help.output.contains("Diese Hilfe zeigen.")) << qPrintable(help.output);
    EXPECT_EQ(run(german, {"--status"}).errors, "echomesh: Echomesh läuft nicht.\n");

    QProcess program;
    program.setProcessEnvironment(german);
    program.start(QStringLiteral(ECHOMESH_PROGRAM), {});
    ASSERT_TRUE(waitFor([&] { return run(german, {"--status"}).status == 0; }));
    EXPECT_EQ(run(german, {"--status"}).output, "Teilen: aus\nAusgewählte Ausgänge: keine\n");
    // The running program's answer is in its own language.
    EXPECT_EQ(run(german, {"--share", "on"}).errors,
              "echomesh: Weniger als zwei der ausgewählten Ausgänge sind angeschlossen; haken "
              "Sie im Fenster mindestens zwei an.\n");
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
}

TEST_F(DesktopEndToEnd, UnderAStatusNotifierTrayThePanelHangsFromTheHostsClickPoint) {
    FakeStatusNotifierWatcher watcher;
    // The watcher has to be on the bus before the program starts, so that the program finds a tray
    // host of this kind to register with.
    ASSERT_TRUE(watcher.offer());
    storeTwoTickedOutputs();
    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.start(QStringLiteral(ECHOMESH_PROGRAM), {});
    ASSERT_TRUE(waitFor([&] { return !watcher.registered.isEmpty(); }))
        << "the program did not register its tray item";

    // The host reports a click and where it was; the pointer has moved on since.
    xdotool({"mousemove", "100", "300"});
    watcher.activate(watcher.registered.first(), 700, 12);
    // Prints nothing when no visible window matches, so one helper serves both checks: the
    // position while the panel is open and the empty text once it is closed.
    const auto panelGeometry = [] {
        QProcess search;
        search.start(QStringLiteral("sh"),
                     {"-c", "xdotool search --onlyvisible --name '^Echomesh$' getwindowgeometry"});
        search.waitForFinished();
        return QString::fromUtf8(search.readAllStandardOutput());
    };
    // The panel's top is 12 + 4 = 16, with the same 4 pixel gap as under an icon, and its left
    // edge is 700 - 320 = 380. A panel placed by the pointer at 100,300 would be somewhere else.
    EXPECT_TRUE(waitFor([&] { return panelGeometry().contains("Position: 380,16"); }))
        << qPrintable(panelGeometry());

    // Reported again, it closes the panel.
    watcher.activate(watcher.registered.first(), 700, 12);
    EXPECT_TRUE(waitFor([&] { return panelGeometry().isEmpty(); }));

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
    // Frees the bus name after the program has ended, so that later tests in this process do not
    // meet this tray host.
    watcher.withdraw();
}

TEST_F(DesktopEndToEnd, AfterAKillWhileSharingTheNextStartGivesTheDefaultBack) {
    storeTwoTickedOutputs();
    auto bus = QDBusConnection::sessionBus();
    const auto running = [&] {
        return bus.interface()
            ->isServiceRegistered(QStringLiteral("com.echomesh.Echomesh"))
            .value();
    };
    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.start(QStringLiteral(ECHOMESH_PROGRAM), {});
    ASSERT_TRUE(waitFor(running));
    QProcess share;
    share.setProcessEnvironment(programEnvironment());
    share.start(QStringLiteral(ECHOMESH_PROGRAM), {"--share", "on"});
    ASSERT_TRUE(share.waitForFinished(30000));
    ASSERT_EQ(share.exitCode(), 0) << share.readAllStandardError().toStdString();
    ASSERT_TRUE(sharing());
    // Adds a delay stage, so that the kill leaves more than the combined sink to clear up.
    share.start(QStringLiteral(ECHOMESH_PROGRAM),
                {"--offset", QString::fromStdString(headphones), "80"});
    ASSERT_TRUE(share.waitForFinished(30000));
    ASSERT_EQ(share.exitCode(), 0) << share.readAllStandardError().toStdString();

    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));
    // The bus drops the name when the killed process disconnects. The next start must not come
    // before that, or it could take itself for a second instance and leave.
    ASSERT_TRUE(waitFor([&] { return !running(); }));
    // Proves that the kill really left both sinks loaded; otherwise the check after the next start
    // could pass with nothing to remove.
    EXPECT_TRUE(combinedSinkLoaded());
    EXPECT_TRUE(delayStageLoaded());

    QProcess next;
    next.setProcessEnvironment(programEnvironment());
    next.start(QStringLiteral(ECHOMESH_PROGRAM), {});
    EXPECT_TRUE(waitFor([&] {
        return !combinedSinkLoaded() && !delayStageLoaded() && defaultSink() == builtIn;
    })) << defaultSink();
    next.terminate();
    EXPECT_TRUE(next.waitForFinished(10000));
}

TEST_F(DesktopEndToEnd, AStartRemovesWhatACrashedRunLeftBehind) {
    // As a run of ours loads it: our name and our mark.
    server->pactl({"load-module", "module-combine-sink",
                   "sink_name=com.echomesh.multioutput.LEFTOVER", "slaves=" + usbDAC + "," + hdmi,
                   "sink_properties=echomesh.multioutput=1"});
    // Makes sure the planted sink is one that the helper recognises, so that its absence later
    // means it was removed.
    ASSERT_TRUE(combinedSinkLoaded());
    // And the feed of the speakers in other rooms, which nobody reads any more.
    const auto feedLoaded = [&] {
        return server->pactl({"list", "short", "modules"}).find("module-pipe-sink") !=
               std::string::npos;
    };
    server->pactl({"load-module", "module-pipe-sink", "sink_name=echomesh.other-rooms",
                   "file=" + server->folder() + "/left.fifo",
                   "sink_properties=echomesh.other-rooms=1"});
    ASSERT_TRUE(feedLoaded());

    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.start(QStringLiteral(ECHOMESH_PROGRAM), {});
    // This program never shared anything, so the removal happens at start, without a command or a
    // click.
    EXPECT_TRUE(waitFor([&] { return !combinedSinkLoaded() && !feedLoaded(); }));
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
}

} // namespace
} // namespace echomesh::testing
