#include "App/EchomeshApp.h"

#include "Panel/DesktopAppearance.h"
#include "Platform/Portal/PortalGlobalHotKey.h"
#include "Platform/Window/ActivationEventMonitors.h"
#include "Platform/X11/BackdropEventMonitors.h"
#include "Platform/X11/X11EventMonitors.h"
#include "Platform/X11/X11GlobalHotKey.h"
#include "Runtime/OutsideText.h"
#include "Runtime/ProgramLog.h"
#include "Services/PulseAudio/PulseAudioHardware.h"
#include "Services/PulseAudio/PulseMeasurementProbe.h"
#include "Services/Simulated/DemoDevices.h"
#include "Services/Simulated/SimulatedAudioHardware.h"
#include "Services/Snapcast/OtherRoomsProbe.h"
#include "State/LeftoverMix.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

namespace echomesh {

namespace {

// How long a start waits for the sound server before it lists what it has.
constexpr auto serverWaitAtStart = std::chrono::milliseconds(1500);
// How long a start waits for a tray to show the icon in.
constexpr auto trayWaitAtStart = std::chrono::seconds(5);

PulseAudioHardware::Options serverOptions(const std::string& server) {
    PulseAudioHardware::Options options;
    options.server = server;
    return options;
}

} // namespace

EchomeshApp::EchomeshApp(EchomeshOptions options)
    : options_(std::move(options)),
      defaults_(options_.demo ? QStringLiteral("demo-settings.json") : options_.settingsFile),
      notifier_(QStringLiteral("Echomesh")), center_(NotificationCenter::defaultCenter()) {
    // A small panel draws in a few milliseconds in software; a GPU context would cost tens of
    // megabytes and wake-ups of its own. QT_QUICK_BACKEND still chooses otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    if (options_.demo) {
        auto simulated = std::make_unique<SimulatedAudioHardware>();
        addDemoDevices(*simulated);
        hardware_ = std::move(simulated);
        auto room = std::make_unique<SimulatedRoom>(loop_);
        placeDemoDevices(*room);
        probe_ = std::move(room);
    } else {
        auto pulse = std::make_unique<PulseAudioHardware>(serverOptions(options_.server));
        pulse->waitUntilConnected(serverWaitAtStart);
        otherRooms_ = std::make_unique<OtherRooms>(*pulse, loop_, defaults_);
        hardware_ = std::move(pulse);
        serverProbe_ = std::make_unique<PulseMeasurementProbe>(options_.server, loop_);
        probe_ = std::make_unique<OtherRoomsProbe>(*serverProbe_, otherRooms_->hardware(),
                                                   otherRooms_->control());
    }
    manager_ = std::make_unique<AudioDeviceManager>(
        otherRooms_ ? otherRooms_->hardware() : *hardware_, loop_);
    // The demo changes nothing on the server: it has nothing to record.
    if (options_.demo) {
        mixRecords_ = std::make_unique<MemoryMixRecordStore>();
    } else {
        mixRecords_ = std::make_unique<FileMixRecordStore>(FileMixRecordStore::defaultPath());
    }
}

EchomeshApp::~EchomeshApp() {
    applicationWillTerminate();
    delegate_.reset();
}

void EchomeshApp::applicationDidFinishLaunching(bool onlyInstance) {
    if (onlyInstance) {
        undoLeftoverMix(*manager_, *mixRecords_);
        if (otherRooms_) {
            otherRooms_->begin();
        }
    }
    if (!options_.demo) {
        batteries_ = std::make_unique<BluezBatteries>();
    }
    state_ = std::make_unique<AppState>(AppState::Services{
        *manager_, loop_, defaults_, notifier_, center_, *mixRecords_, batteries_.get()});
    measurement_ = std::make_unique<OffsetMeasurement>(*state_, *probe_, players_);
    // No main window: closing the panel never quits.
    QApplication::setQuitOnLastWindowClosed(false);

    appearance_ = std::make_unique<AppearancePortal>(QDBusConnection::sessionBus(),
                                                     DesktopAppearance::instance());
    tray_ = std::make_unique<TrayStatusItem>(QDBusConnection::sessionBus());
    // A settings file that could not be read or written: said once, where it happened.
    defaults_.setProblemHandler([this](const QString& message) {
        logLine(message.toStdString());
        notifier_.post(SystemNotification{
            QCoreApplication::translate("Notifications", "Echomesh \u2014 Settings").toStdString(),
            message.toStdString(), false, "settings"});
    });
    connect(tray_.get(), &TrayStatusItem::clicked, this, [this](std::optional<Point> clickPoint) {
        panel_->setActivationToken(tray_->takeActivationToken());
        delegate_->togglePanel(clickPoint);
    });
    connect(tray_.get(), &TrayStatusItem::secondaryClicked, this,
            [this] { delegate_->hotKeyAction(); });
    connect(tray_.get(), &TrayStatusItem::showPanelRequested, this,
            [this] { delegate_->showPanel(); });
    connect(tray_.get(), &TrayStatusItem::quitRequested, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);

    bridge_ =
        std::make_unique<AppStateBridge>(*state_, *measurement_, *manager_, defaults_, center_);
    connect(tray_.get(), &TrayStatusItem::shareAudioRequested, bridge_.get(),
            &AppStateBridge::setShareAudio);
    connect(tray_.get(), &TrayStatusItem::rescanRequested, bridge_.get(), &AppStateBridge::refresh);
    connect(tray_.get(), &TrayStatusItem::shortcutSetupRequested, this,
            &EchomeshApp::setUpShortcut);
    connect(bridge_.get(), &AppStateBridge::shortcutSetupRequested, this,
            &EchomeshApp::setUpShortcut);
    if (otherRooms_) {
        const auto followOtherRooms = [this, onlyInstance] {
            const auto problem = otherRooms_->problem();
            QStringList away;
            for (const auto& client : otherRooms_->control().status().clients) {
                if (!client.connected) {
                    away.append(QString::fromStdString(displayLine(client.name())));
                }
            }
            bridge_->setOtherRooms(onlyInstance, otherRooms_->enabled(),
                                   problem.value_or(QString()), away);
        };
        connect(otherRooms_.get(), &OtherRooms::changed, this, followOtherRooms);
        connect(bridge_.get(), &AppStateBridge::otherRoomsRequested, otherRooms_.get(),
                &OtherRooms::setEnabled);
        followOtherRooms();
    }
    // The demo runs from wherever it was started; it has no business in the user's login.
    tray_->setStartAtLogin(autostart_.isEnabled(), !options_.demo);
    connect(tray_.get(), &TrayStatusItem::startAtLoginRequested, this, [this](bool on) {
        if (const auto failure = autostart_.setEnabled(on)) {
            // Through the notifier, which escapes the program's path for the service.
            notifier_.post(SystemNotification{
                QCoreApplication::translate("Notifications", "Echomesh \u2014 Start at Login")
                    .toStdString(),
                failure->toStdString(), false, "autostart"});
        }
        tray_->setStartAtLogin(autostart_.isEnabled(), true);
    });
    const auto followSwitch = [this] {
        tray_->setShareAudio(bridge_->shareSwitchOn(), bridge_->shareSwitchEnabled());
    };
    connect(bridge_.get(), &AppStateBridge::shareSwitchOnChanged, this, followSwitch);
    connect(bridge_.get(), &AppStateBridge::shareSwitchEnabledChanged, this, followSwitch);
    followSwitch();
    const auto followMixes = [this] {
        tray_->setNamedMixes(bridge_->namedMixes(), bridge_->playingMix(), !bridge_->busy());
    };
    connect(bridge_.get(), &AppStateBridge::namedMixesChanged, this, followMixes);
    connect(bridge_.get(), &AppStateBridge::playingMixChanged, this, followMixes);
    connect(bridge_.get(), &AppStateBridge::busyChanged, this, followMixes);
    connect(tray_.get(), &TrayStatusItem::mixRequested, bridge_.get(), &AppStateBridge::playMix);
    followMixes();
    const auto followKeepPlaying = [this] { tray_->setKeepPlaying(bridge_->keepPlaying()); };
    connect(bridge_.get(), &AppStateBridge::keepPlayingChanged, this, followKeepPlaying);
    connect(tray_.get(), &TrayStatusItem::keepPlayingRequested, bridge_.get(),
            &AppStateBridge::setKeepPlaying);
    followKeepPlaying();

    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        x11_ = X11Connection::open();
    }
    auto mode = options_.panelMode;
    // Qt on another platform than asked for (offscreen, say): a window that takes the focus.
    if (!x11_ && (mode == PanelMode::x11 || mode == PanelMode::xwaylandBackdrop)) {
        mode = PanelMode::focusWindow;
    }
    // sway tells where its bars are, also to a panel on XWayland, which knows nothing of them.
    if (mode == PanelMode::swayWindow || mode == PanelMode::xwaylandBackdrop) {
        sway_ = SwayIpc::connect();
    }
    if (mode == PanelMode::swayWindow && !sway_) {
        logLine(QCoreApplication::translate(
                    "Panel", "sway's IPC socket does not answer; the panel shows where sway "
                             "puts it.")
                    .toStdString());
        mode = PanelMode::focusWindow;
    }
    screens_.useSway(sway_.get());
    if (mode == PanelMode::xwaylandBackdrop) {
        screens_.setPointerKnown(false);
    }
    panel_ = std::make_unique<FloatingPanel>(
        *bridge_, mode, [this] { return x11_ == nullptr || x11_->compositorRunning(); },
        mode == PanelMode::swayWindow ? sway_.get() : nullptr);
    connect(panel_.get(), &FloatingPanel::quitRequested, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
    connect(panel_.get(), &FloatingPanel::escapePressed, this, [this] { delegate_->closePanel(); });
    makeHotKeyAndMonitors();

    delegate_ = std::make_unique<AppDelegate>(
        loop_, center_, AppDelegate::Platform{*tray_, *panel_, screens_, *monitors_, *hotKey_});
    delegate_->applicationDidFinishLaunching(*state_);
    // The panel's QML loads once the icon is up; a first showing before then loads it itself.
    QTimer::singleShot(0, panel_.get(), &FloatingPanel::loadContent);
    if (!tray_->show()) {
        // At login the tray's host may start a moment after the program: it gets that moment
        // before the program counts the desktop as one without a tray.
        QTimer::singleShot(trayWaitAtStart, this, [this] {
            if (!tray_->show()) {
                // Without a tray nothing of the program would be seen: say so, and show the
                // panel.
                logLine(QCoreApplication::translate(
                            "Tray", "this desktop shows no system tray; the icon appears once one "
                                    "runs. Until then, echomesh --show opens the panel and "
                                    "Control+Alt+D switches sharing.")
                            .toStdString());
                delegate_->showPanel();
            }
        });
    }
}

void EchomeshApp::makeHotKeyAndMonitors() {
    if (x11_ && options_.panelMode == PanelMode::x11) {
        monitors_ = std::make_unique<X11EventMonitors>(*x11_);
        hotKey_ = std::make_unique<X11GlobalHotKey>(loop_, *x11_);
    } else {
        if (x11_) {
            monitors_ = std::make_unique<BackdropEventMonitors>(*panel_);
        } else {
            monitors_ = std::make_unique<ActivationEventMonitors>(*panel_);
        }
        // A connection of its own, on which the portal hears the app ID before anything else.
        auto portal = std::make_unique<PortalGlobalHotKey>(
            loop_, QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                 QStringLiteral("echomesh-hot-key")));
        connect(portal.get(), &PortalGlobalHotKey::activationTokenReceived, panel_.get(),
                &FloatingPanel::setActivationToken);
        connect(portal.get(), &PortalGlobalHotKey::gaveUp, this, &EchomeshApp::offerShortcutSetup);
        hotKey_ = std::move(portal);
    }
}

void EchomeshApp::offerShortcutSetup() {
    // The demo runs from wherever it was started; it has no business in the user's shortcuts.
    if (options_.demo || !shortcut_.available() || shortcut_.isSetUp()) {
        return;
    }
    tray_->setShortcutSetupOffered(true);
    bridge_->setShortcutSetupOffered(true);
}

void EchomeshApp::setUpShortcut() {
    const auto failure = shortcut_.setUp();
    if (!failure) {
        tray_->setShortcutSetupOffered(false);
        bridge_->setShortcutSetupOffered(false);
    }
    // Through the notifier, which escapes the program's path for the service.
    notifier_.post(SystemNotification{
        QCoreApplication::translate("Notifications", "Echomesh \u2014 Keyboard Shortcut")
            .toStdString(),
        failure ? failure->toStdString()
                : QCoreApplication::translate(
                      "Notifications",
                      "Control+Alt+D now switches sharing on and off. To change it, open "
                      "Settings, Keyboard, Keyboard Shortcuts, Custom Shortcuts.")
                      .toStdString(),
        false, "shortcut"});
}

void EchomeshApp::applicationWillTerminate() {
    if (terminated_ || !delegate_) {
        return;
    }
    terminated_ = true;
    delegate_->applicationWillTerminate();
    // After the mix went: its players' streams and latencies are given back first.
    if (otherRooms_) {
        otherRooms_->shutDown();
    }
}

} // namespace echomesh
