#pragma once

#include "Panel/DeviceListModel.h"
#include "Runtime/DefaultsStore.h"
#include "State/AppState.h"
#include "Views/SizeObserver.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace echomesh {

// The one state as QML sees it: a property per field with a change signal of its own, driven
// by the state's observers; the panel's texts and conditions, worked out by the view logic;
// and the operations, started and forgotten as the panel starts them.
class AppStateBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program hands its one state to the panel")
    Q_PROPERTY(DeviceListModel* devices READ devices CONSTANT)
    Q_PROPERTY(QStringList selectedUIDs READ selectedUIDs NOTIFY selectedUIDsChanged)
    Q_PROPERTY(bool aggregateActive READ aggregateActive NOTIFY aggregateChanged)
    Q_PROPERTY(QString defaultDeviceUID READ defaultDeviceUID NOTIFY defaultDeviceUIDChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool hasDisconnectEvent READ hasDisconnectEvent NOTIFY disconnectEventChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasShownWelcome READ hasShownWelcome NOTIFY hasShownWelcomeChanged)
    Q_PROPERTY(
        bool soundServerReachable READ soundServerReachable NOTIFY soundServerReachableChanged)

    // Derived from several fields: they change together after any field changed.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY panelChanged)
    Q_PROPERTY(QString toggleSubtitle READ toggleSubtitle NOTIFY panelChanged)
    Q_PROPERTY(bool shareSwitchOn READ shareSwitchOn NOTIFY panelChanged)
    Q_PROPERTY(bool shareSwitchEnabled READ shareSwitchEnabled NOTIFY panelChanged)
    Q_PROPERTY(bool latencyHintVisible READ latencyHintVisible NOTIFY panelChanged)
    Q_PROPERTY(QString disconnectTitle READ disconnectTitle NOTIFY panelChanged)
    Q_PROPERTY(QString disconnectPrimaryLabel READ disconnectPrimaryLabel NOTIFY panelChanged)
    Q_PROPERTY(bool disconnectPrimaryEnabled READ disconnectPrimaryEnabled NOTIFY panelChanged)
    // The aggregate card: its detail line asks the latency afresh on each read.
    Q_PROPERTY(QString cardDetail READ cardDetail NOTIFY panelChanged)
    Q_PROPERTY(QVariantList cardChips READ cardChips NOTIFY panelChanged)

  public:
    AppStateBridge(AppState& state, AudioDeviceManager& manager, DefaultsStore& defaults,
                   NotificationCenter& center, QObject* parent = nullptr);
    ~AppStateBridge() override;

    DeviceListModel* devices() { return &devices_; }
    QStringList selectedUIDs() const;
    bool aggregateActive() const;
    QString defaultDeviceUID() const;
    bool busy() const;
    bool hasDisconnectEvent() const;
    QString errorMessage() const;
    bool hasError() const;
    bool hasShownWelcome() const;
    bool soundServerReachable() const;

    QString subtitle() const;
    QString toggleSubtitle() const;
    bool shareSwitchOn() const;
    bool shareSwitchEnabled() const;
    bool latencyHintVisible() const;
    QString disconnectTitle() const;
    QString disconnectPrimaryLabel() const;
    bool disconnectPrimaryEnabled() const;
    QString cardDetail() const;
    // One map per member chip: name, transportSymbol, isPrimary.
    QVariantList cardChips() const;

    // The switch: on starts a fuse, off a reset.
    Q_INVOKABLE void setShareAudio(bool on);
    Q_INVOKABLE void rebuildWithoutDisconnected();
    Q_INVOKABLE void dismissDisconnect();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggle(const QString& uid);
    Q_INVOKABLE void setVolume(const QString& uid, float volume);
    // The welcome gate's "Allow": the panel shows for good, and the choice is stored.
    Q_INVOKABLE void allow();
    // The panel's measured size, posted as "PopoverSizeChanged" when it changed.
    Q_INVOKABLE void reportSize(qreal width, qreal height);
    // What was reported last, for an observer that came after the panel measured itself.
    Size reportedSize() const { return sizeObserver_.lastReported(); }

  signals:
    void selectedUIDsChanged();
    void aggregateChanged();
    void defaultDeviceUIDChanged();
    void busyChanged();
    void disconnectEventChanged();
    void errorMessageChanged();
    void hasShownWelcomeChanged();
    void deviceVolumesChanged();
    void devicesChanged();
    void soundServerReachableChanged();
    void panelChanged();

  private:
    void stateChanged(AppState::Field field);
    void updateDevices();

    AppState& state_;
    AudioDeviceManager& manager_;
    DefaultsStore& defaults_;
    DeviceListModel devices_;
    SizeObserver sizeObserver_;
    AppState::ObserverToken observer_;
};

} // namespace echomesh
