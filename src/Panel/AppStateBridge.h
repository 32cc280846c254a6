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

// Every property the panel reads off the state: its type, name and first value. A property is
// its line here and the line of shownNow() that works out its value; its getter, its change
// signal, the value last shown and the comparison that tells of a change follow from the line.
#define ECHOMESH_SHOWN_PROPERTIES(X)                                                               \
    X(QStringList, selectedUIDs, {})                                                               \
    X(bool, aggregateActive, false)                                                                \
    X(QString, defaultDeviceUID, {})                                                               \
    X(bool, busy, false)                                                                           \
    X(bool, hasDisconnectEvent, false)                                                             \
    X(QString, errorMessage, {})                                                                   \
    X(bool, hasError, false)                                                                       \
    X(bool, hasShownWelcome, false)                                                                \
    X(bool, soundServerReachable, false)                                                           \
    X(QString, subtitle, {})                                                                       \
    X(QString, toggleSubtitle, {})                                                                 \
    X(bool, shareSwitchOn, false)                                                                  \
    X(bool, shareSwitchEnabled, false)                                                             \
    X(bool, latencyHintVisible, false)                                                             \
    X(QString, disconnectTitle, {})                                                                \
    X(QString, disconnectPrimaryLabel, {})                                                         \
    X(bool, disconnectPrimaryEnabled, false)                                                       \
    /* The member the mix plays on without, and the way back. */                                   \
    X(bool, hasLeftMember, false)                                                                  \
    X(QString, leftMemberTitle, {})                                                                \
    X(QString, leftMemberBody, {})                                                                 \
    X(QString, addBackLabel, {})                                                                   \
    X(bool, addBackEnabled, false)                                                                 \
    X(bool, keepPlaying, false)                                                                    \
    /* The aggregate card: its detail line asks the latency afresh at each change. */              \
    X(QString, cardDetail, {})                                                                     \
    /* One map per member chip: deviceId, name, transportSymbol, isPrimary. */                     \
    X(QVariantList, cardChips, {})                                                                 \
    /* The mix's members with their sync offsets and what the last measurement found of them:      \
       {uid, name, offsetMs, result, heard, pending}; `result` is empty when nothing was           \
       measured, `pending` whether the mix does not play with the offset yet. */                   \
    X(QVariantList, cardSyncRows, {})                                                              \
    /* The saved mixes' names, and the one that plays (empty for none). */                         \
    X(QStringList, namedMixes, {})                                                                 \
    X(QString, playingMix, {})                                                                     \
    /* The mix's own volume, while it can be read. */                                              \
    X(bool, hasMixVolume, false)                                                                   \
    X(double, mixVolume, 1)                                                                        \
    X(bool, mixMuted, false)                                                                       \
    /* The measurement of the outputs with the microphone. */                                      \
    X(bool, measuring, false)                                                                      \
    X(QString, measurementStatus, {})                                                              \
    X(QString, measurementHint, {})                                                                \
    X(double, measurementProgress, 0)                                                              \
    X(QString, measurementFailure, {})                                                             \
    X(bool, canUndoMeasurement, false)                                                             \
    /* The inputs to listen with, {uid, name}; the first, with no UID, the default input. */       \
    X(QVariantList, measurementInputs, {})

#define ECHOMESH_SHOWN_PROPERTY(type, name, initial)                                               \
    Q_PROPERTY(type name READ name NOTIFY name##Changed)                                           \
  public:                                                                                          \
    type name() const {                                                                            \
        return shown_.name;                                                                        \
    }                                                                                              \
  Q_SIGNALS:                                                                                       \
    void name##Changed();                                                                          \
                                                                                                   \
  public:
#define ECHOMESH_SHOWN_FIELD(type, name, initial) type name = initial;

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
    // The desktop gives the hot key no other way than its own shortcuts, where Echomesh can add
    // it when asked.
    // The speakers in other rooms: whether the program offers them (not in the demo), whether
    // they are on, and why they cannot play, in words (empty while they can).
    Q_PROPERTY(bool otherRoomsOffered READ otherRoomsOffered NOTIFY otherRoomsChanged)
    Q_PROPERTY(bool otherRoomsOn READ otherRoomsOn NOTIFY otherRoomsChanged)
    Q_PROPERTY(QString otherRoomsProblem READ otherRoomsProblem NOTIFY otherRoomsChanged)
    // The names of the players the Snapcast server knows that are not connected now.
    Q_PROPERTY(QStringList otherRoomsAway READ otherRoomsAway NOTIFY otherRoomsChanged)
    Q_PROPERTY(bool shortcutSetupOffered READ shortcutSetupOffered WRITE setShortcutSetupOffered
                   NOTIFY shortcutSetupOfferedChanged)
    ECHOMESH_SHOWN_PROPERTIES(ECHOMESH_SHOWN_PROPERTY)

  public:
    AppStateBridge(AppState& state, OffsetMeasurement& measurement, AudioDeviceManager& manager,
                   DefaultsStore& defaults, NotificationCenter& center, QObject* parent = nullptr);
    ~AppStateBridge() override;

    DeviceListModel* devices() { return &devices_; }
    bool otherRoomsOffered() const { return otherRoomsOffered_; }
    bool otherRoomsOn() const { return otherRoomsOn_; }
    QString otherRoomsProblem() const { return otherRoomsProblem_; }
    QStringList otherRoomsAway() const { return otherRoomsAway_; }
    void setOtherRooms(bool offered, bool on, const QString& problem, const QStringList& away);
    bool shortcutSetupOffered() const { return shortcutSetupOffered_; }
    void setShortcutSetupOffered(bool offered);

    // The switch: on starts a fuse, off a reset.
    Q_INVOKABLE void setShareAudio(bool on);
    Q_INVOKABLE void rebuildWithoutDisconnected();
    Q_INVOKABLE void dismissDisconnect();
    Q_INVOKABLE void addLeftMemberBack();
    Q_INVOKABLE void dismissLeftMember();
    Q_INVOKABLE void setKeepPlaying(bool on);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggle(const QString& uid);
    // While a slider is dragged: heard at once, stored once it is let go.
    Q_INVOKABLE void playVolume(const QString& uid, float volume);
    Q_INVOKABLE void setVolume(const QString& uid, float volume);
    Q_INVOKABLE void setMute(const QString& uid, bool muted);
    Q_INVOKABLE void playMixVolume(float volume);
    Q_INVOKABLE void setMixVolume(float volume);
    Q_INVOKABLE void setMixMute(bool muted);
    // Named mixes: each answers why it could not, or an empty text.
    Q_INVOKABLE void playMix(const QString& name);
    Q_INVOKABLE QString saveMix(const QString& name);
    Q_INVOKABLE QString renameMix(const QString& name, const QString& newName);
    Q_INVOKABLE void deleteMix(const QString& name);
    Q_INVOKABLE void setSyncOffset(const QString& uid, double milliseconds);
    // Measures the mix's outputs listening with the input (the default one when empty).
    Q_INVOKABLE void startMeasurement(const QString& inputUid);
    Q_INVOKABLE void cancelMeasurement();
    Q_INVOKABLE void undoMeasurement();
    // The welcome gate's "Allow": the panel shows for good, and the choice is stored.
    Q_INVOKABLE void allow();
    // The panel's measured size, posted as "PopoverSizeChanged" when it changed.
    Q_INVOKABLE void reportSize(qreal width, qreal height);

  signals:
    void shortcutSetupOfferedChanged();
    void otherRoomsChanged();
    // The user switched the speakers in other rooms on or off.
    void otherRoomsRequested(bool on);
    // The user chose to add the hot key to the desktop's shortcuts.
    void shortcutSetupRequested();

  private:
    // Everything the properties show, as last worked out.
    struct Shown {
        ECHOMESH_SHOWN_PROPERTIES(ECHOMESH_SHOWN_FIELD)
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
    bool shortcutSetupOffered_ = false;
    bool otherRoomsOffered_ = false;
    bool otherRoomsOn_ = false;
    QString otherRoomsProblem_;
    QStringList otherRoomsAway_;
    AppState::ObserverToken observer_;
    ObserverList<>::Token measurementObserver_;
};

} // namespace echomesh
