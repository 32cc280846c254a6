#pragma once

#include "Panel/DeviceListModel.h"
#include "Runtime/DefaultsStore.h"
#include "State/AppState.h"
#include "State/OffsetMeasurement.h"
#include "Views/SizeObserver.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace echomesh {

// The one state as QML sees it: a property per thing the panel shows, fields of the state and
// texts and conditions worked out by the view logic alike. Each has a change signal of its own
// that fires when its value changed and at no other time, so that a binding is evaluated again
// only when what it reads is new. The operations are started and forgotten as the panel
// starts them.
class AppStateBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program hands its one state to the panel")
    Q_PROPERTY(DeviceListModel* devices READ devices CONSTANT)
    Q_PROPERTY(QStringList selectedUIDs READ selectedUIDs NOTIFY selectedUIDsChanged)
    Q_PROPERTY(bool aggregateActive READ aggregateActive NOTIFY aggregateActiveChanged)
    Q_PROPERTY(QString defaultDeviceUID READ defaultDeviceUID NOTIFY defaultDeviceUIDChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool hasDisconnectEvent READ hasDisconnectEvent NOTIFY hasDisconnectEventChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(bool hasShownWelcome READ hasShownWelcome NOTIFY hasShownWelcomeChanged)
    Q_PROPERTY(
        bool soundServerReachable READ soundServerReachable NOTIFY soundServerReachableChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    Q_PROPERTY(QString toggleSubtitle READ toggleSubtitle NOTIFY toggleSubtitleChanged)
    Q_PROPERTY(bool shareSwitchOn READ shareSwitchOn NOTIFY shareSwitchOnChanged)
    Q_PROPERTY(bool shareSwitchEnabled READ shareSwitchEnabled NOTIFY shareSwitchEnabledChanged)
    Q_PROPERTY(bool latencyHintVisible READ latencyHintVisible NOTIFY latencyHintVisibleChanged)
    Q_PROPERTY(QString disconnectTitle READ disconnectTitle NOTIFY disconnectTitleChanged)
    Q_PROPERTY(QString disconnectPrimaryLabel READ disconnectPrimaryLabel NOTIFY
                   disconnectPrimaryLabelChanged)
    Q_PROPERTY(bool disconnectPrimaryEnabled READ disconnectPrimaryEnabled NOTIFY
                   disconnectPrimaryEnabledChanged)
    // The aggregate card: its detail line asks the latency afresh at each change of the state.
    Q_PROPERTY(QString cardDetail READ cardDetail NOTIFY cardDetailChanged)
    Q_PROPERTY(QVariantList cardChips READ cardChips NOTIFY cardChipsChanged)
    // The mix's members with their sync offsets and what the last measurement found of them:
    // {uid, name, offsetMs, result, heard, pending}; `result` is empty when nothing was
    // measured, `pending` whether the mix does not play with the offset yet.
    Q_PROPERTY(QVariantList cardSyncRows READ cardSyncRows NOTIFY cardSyncRowsChanged)
    // The measurement of the outputs with the microphone.
    Q_PROPERTY(bool measuring READ measuring NOTIFY measuringChanged)
    Q_PROPERTY(QString measurementStatus READ measurementStatus NOTIFY measurementStatusChanged)
    Q_PROPERTY(QString measurementHint READ measurementHint NOTIFY measurementHintChanged)
    Q_PROPERTY(
        double measurementProgress READ measurementProgress NOTIFY measurementProgressChanged)
    Q_PROPERTY(QString measurementFailure READ measurementFailure NOTIFY measurementFailureChanged)
    Q_PROPERTY(bool canUndoMeasurement READ canUndoMeasurement NOTIFY canUndoMeasurementChanged)
    // The inputs to listen with, {uid, name}; the first, with no UID, the default input.
    Q_PROPERTY(
        QVariantList measurementInputs READ measurementInputs NOTIFY measurementInputsChanged)

  public:
    AppStateBridge(AppState& state, OffsetMeasurement& measurement, AudioDeviceManager& manager,
                   DefaultsStore& defaults, NotificationCenter& center, QObject* parent = nullptr);
    ~AppStateBridge() override;

    DeviceListModel* devices() { return &devices_; }
    QStringList selectedUIDs() const { return shown_.selectedUIDs; }
    bool aggregateActive() const { return shown_.aggregateActive; }
    QString defaultDeviceUID() const { return shown_.defaultDeviceUID; }
    bool busy() const { return shown_.busy; }
    bool hasDisconnectEvent() const { return shown_.hasDisconnectEvent; }
    QString errorMessage() const { return shown_.errorMessage; }
    bool hasError() const { return shown_.hasError; }
    bool hasShownWelcome() const { return shown_.hasShownWelcome; }
    bool soundServerReachable() const { return shown_.soundServerReachable; }
    QString subtitle() const { return shown_.subtitle; }
    QString toggleSubtitle() const { return shown_.toggleSubtitle; }
    bool shareSwitchOn() const { return shown_.shareSwitchOn; }
    bool shareSwitchEnabled() const { return shown_.shareSwitchEnabled; }
    bool latencyHintVisible() const { return shown_.latencyHintVisible; }
    QString disconnectTitle() const { return shown_.disconnectTitle; }
    QString disconnectPrimaryLabel() const { return shown_.disconnectPrimaryLabel; }
    bool disconnectPrimaryEnabled() const { return shown_.disconnectPrimaryEnabled; }
    QString cardDetail() const { return shown_.cardDetail; }
    // One map per member chip: deviceId, name, transportSymbol, isPrimary.
    QVariantList cardChips() const { return shown_.cardChips; }
    QVariantList cardSyncRows() const { return shown_.cardSyncRows; }
    bool measuring() const { return shown_.measuring; }
    QString measurementStatus() const { return shown_.measurementStatus; }
    QString measurementHint() const { return shown_.measurementHint; }
    double measurementProgress() const { return shown_.measurementProgress; }
    QString measurementFailure() const { return shown_.measurementFailure; }
    bool canUndoMeasurement() const { return shown_.canUndoMeasurement; }
    QVariantList measurementInputs() const { return shown_.measurementInputs; }

    // The switch: on starts a fuse, off a reset.
    Q_INVOKABLE void setShareAudio(bool on);
    Q_INVOKABLE void rebuildWithoutDisconnected();
    Q_INVOKABLE void dismissDisconnect();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggle(const QString& uid);
    Q_INVOKABLE void setVolume(const QString& uid, float volume);
    Q_INVOKABLE void setSyncOffset(const QString& uid, double milliseconds);
    // Measures the mix's outputs listening with the input (the default one when empty).
    Q_INVOKABLE void startMeasurement(const QString& inputUid);
    Q_INVOKABLE void cancelMeasurement();
    Q_INVOKABLE void undoMeasurement();
    // The welcome gate's "Allow": the panel shows for good, and the choice is stored.
    Q_INVOKABLE void allow();
    // The panel's measured size, posted as "PopoverSizeChanged" when it changed.
    Q_INVOKABLE void reportSize(qreal width, qreal height);
    // What was reported last, for an observer that came after the panel measured itself.
    Size reportedSize() const { return sizeObserver_.lastReported(); }

  signals:
    void selectedUIDsChanged();
    void aggregateActiveChanged();
    void defaultDeviceUIDChanged();
    void busyChanged();
    void hasDisconnectEventChanged();
    void errorMessageChanged();
    void hasErrorChanged();
    void hasShownWelcomeChanged();
    void soundServerReachableChanged();
    void subtitleChanged();
    void toggleSubtitleChanged();
    void shareSwitchOnChanged();
    void shareSwitchEnabledChanged();
    void latencyHintVisibleChanged();
    void disconnectTitleChanged();
    void disconnectPrimaryLabelChanged();
    void disconnectPrimaryEnabledChanged();
    void cardDetailChanged();
    void cardChipsChanged();
    void cardSyncRowsChanged();
    void measuringChanged();
    void measurementStatusChanged();
    void measurementHintChanged();
    void measurementProgressChanged();
    void measurementFailureChanged();
    void canUndoMeasurementChanged();
    void measurementInputsChanged();

  private:
    // Everything the properties show, as last worked out.
    struct Shown {
        QStringList selectedUIDs;
        bool aggregateActive = false;
        QString defaultDeviceUID;
        bool busy = false;
        bool hasDisconnectEvent = false;
        QString errorMessage;
        bool hasError = false;
        bool hasShownWelcome = false;
        bool soundServerReachable = false;
        QString subtitle;
        QString toggleSubtitle;
        bool shareSwitchOn = false;
        bool shareSwitchEnabled = false;
        bool latencyHintVisible = false;
        QString disconnectTitle;
        QString disconnectPrimaryLabel;
        bool disconnectPrimaryEnabled = false;
        QString cardDetail;
        QVariantList cardChips;
        QVariantList cardSyncRows;
        bool measuring = false;
        QString measurementStatus;
        QString measurementHint;
        double measurementProgress = 0;
        QString measurementFailure;
        bool canUndoMeasurement = false;
        QVariantList measurementInputs;
    };

    void stateChanged(AppState::Field field);
    // What the properties show for the state as it is now.
    Shown shownNow() const;
    // Takes the state as it is now, and tells of each property whose value is new.
    void update();
    void updateDevices();
    // The inputs to listen with, the default input first.
    static QVariantList inputsOf(const AudioDeviceManager& manager);

    AppState& state_;
    OffsetMeasurement& measurement_;
    AudioDeviceManager& manager_;
    DefaultsStore& defaults_;
    DeviceListModel devices_;
    SizeObserver sizeObserver_;
    // Read when the device list changes, not at every change of the state.
    QVariantList inputs_;
    Shown shown_;
    AppState::ObserverToken observer_;
    ObserverList<>::Token measurementObserver_;
};

} // namespace echomesh
