#pragma once

#include "Panel/AppStateBridge.h"
#include "Platform/Bus/BluezBatteries.h"
#include "Platform/Bus/DBusNotifier.h"
#include "Platform/Bus/MprisPlayers.h"
#include "Platform/Loop/QtMainLoop.h"
#include "Platform/Portal/AppearancePortal.h"
#include "Platform/Settings/AutostartSetting.h"
#include "Platform/Settings/GnomeCustomShortcut.h"
#include "Platform/Settings/SettingsDefaultsStore.h"
#include "Platform/Snapcast/OtherRooms.h"
#include "Platform/Sway/SwayIpc.h"
#include "Platform/Tray/TrayStatusItem.h"
#include "Platform/Window/FloatingPanel.h"
#include "Platform/Window/QtScreens.h"
#include "Platform/X11/X11Connection.h"
#include "Runtime/MixRecordStore.h"
#include "Services/AudioDeviceManager.h"
#include "Services/AudioHardware.h"
#include "Shell/AppDelegate.h"
#include "Shell/PanelMode.h"
#include "State/AppState.h"
#include "State/OffsetMeasurement.h"

#include <QObject>
#include <memory>

namespace echomesh {

struct EchomeshOptions {
    // Simulated devices instead of the sound server, with settings of their own.
    bool demo = false;
    // The sound server; empty for the user's own.
    std::string server;
    // In the user's config folder.
    QString settingsFile = QStringLiteral("settings.json");
    PanelMode panelMode = PanelMode::x11;
};

// The desktop program: makes the platform's pieces, the state and the shell, in the order a
// launch needs, and takes them down at quit so that the audio setup is given back.
class EchomeshApp final : public QObject {
    Q_OBJECT

  public:
    explicit EchomeshApp(EchomeshOptions options);
    ~EchomeshApp() override;

    // `onlyInstance`: no other instance runs, so multi-output devices of ours on the server are
    // leftovers of an earlier run, removed before anything is listed.
    void applicationDidFinishLaunching(bool onlyInstance);
    // Runs once, whichever way the program ends.
    void applicationWillTerminate();

    AppState& appState() { return *state_; }
    OffsetMeasurement& measurement() { return *measurement_; }
    AppDelegate& delegate() { return *delegate_; }
    TrayStatusItem& tray() { return *tray_; }
    FloatingPanel& panel() { return *panel_; }

  private:
    void makeHotKeyAndMonitors();
    // Where the portal gives no hot key and GNOME's settings can take one, the tray and the
    // panel offer to add it there.
    void offerShortcutSetup();
    void setUpShortcut();

    EchomeshOptions options_;
    QtMainLoop loop_;
    std::unique_ptr<AudioHardware> hardware_;
    // The speakers in other rooms, over the sound server; none in the demo.
    std::unique_ptr<OtherRooms> otherRooms_;
    std::unique_ptr<AudioDeviceManager> manager_;
    std::unique_ptr<MixRecordStore> mixRecords_;
    SettingsDefaultsStore defaults_;
    DBusNotifier notifier_;
    NotificationCenter& center_;
    QtScreens screens_;
    AutostartSetting autostart_;
    GnomeCustomShortcut shortcut_;
    std::unique_ptr<X11Connection> x11_;
    std::unique_ptr<SwayIpc> sway_;
    // The system's Bluetooth battery levels; none in the demo.
    std::unique_ptr<BluetoothBatteries> batteries_;
    std::unique_ptr<AppState> state_;
    // The sound server's probe, under the one that also plays on the speakers in other rooms.
    std::unique_ptr<MeasurementProbe> serverProbe_;
    // Plays the measurement's sounds and listens to the room.
    std::unique_ptr<MeasurementProbe> probe_;
    MprisPlayers players_;
    std::unique_ptr<OffsetMeasurement> measurement_;
    std::unique_ptr<AppStateBridge> bridge_;
    std::unique_ptr<TrayStatusItem> tray_;
    std::unique_ptr<FloatingPanel> panel_;
    std::unique_ptr<EventMonitors> monitors_;
    std::unique_ptr<GlobalHotKey> hotKey_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<AppearancePortal> appearance_;
    bool terminated_ = false;
};

} // namespace echomesh
