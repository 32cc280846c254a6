#pragma once

#include "Shell/RemoteControl.h"

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace echomesh {

// The running program on the session bus, under its application ID: one instance per desktop
// session, and what scripts and the desktop's key bindings may ask of it. Methods that switch
// sharing answer when the switch is done, or with an error that says why it cannot be.
class ControlService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.echomesh.Echomesh")
    Q_PROPERTY(bool Sharing READ sharing)
    Q_PROPERTY(bool Busy READ busy)
    Q_PROPERTY(QStringList SelectedOutputs READ selectedOutputs)
    Q_PROPERTY(QStringList MixMembers READ mixMembers)
    // The name of every connected output, by UID.
    Q_PROPERTY(QVariantMap OutputNames READ outputNames)
    // How late each output sounds, in ms, by UID; outputs without an offset are not listed.
    Q_PROPERTY(QVariantMap SyncOffsets READ syncOffsets)
    // The offsets the mix does not play with yet, by member UID (0 for one taken back).
    Q_PROPERTY(QVariantMap PendingSyncOffsets READ pendingSyncOffsets)
    // The mix's own volume in percent, -1 without a mix; and whether it is muted.
    Q_PROPERTY(int Volume READ volume)
    Q_PROPERTY(bool Muted READ muted)
    // The saved mixes' names, and the one that plays (empty for none).
    Q_PROPERTY(QStringList SavedMixes READ savedMixes)
    Q_PROPERTY(QString PlayingMix READ playingMix)

  public:
    static constexpr const char* interfaceName = "com.echomesh.Echomesh";
    static constexpr const char* objectPath = "/com/echomesh/Echomesh";
    static constexpr const char* failedError = "com.echomesh.Echomesh.Error.Failed";

    enum class Claim {
        // This is the only instance; it now owns the name.
        only,
        // Another instance runs; it was asked to show its panel.
        another,
        // There is no session bus to tell.
        unknown,
    };

    explicit ControlService(QString serviceName, QObject* parent = nullptr);

    Claim claim();
    // From now on requests reach the program.
    void attach(RemoteControl& control);

    bool sharing() const;
    bool busy() const;
    QStringList selectedOutputs() const;
    QStringList mixMembers() const;
    QVariantMap outputNames() const;
    QVariantMap syncOffsets() const;
    QVariantMap pendingSyncOffsets() const;
    int volume() const;
    bool muted() const;
    QStringList savedMixes() const;
    QString playingMix() const;

    // The status as the bus carries it, read back.
    static RemoteControl::Status statusFrom(const QVariantMap& properties);
    // A measurement's report as the bus carries it, {"outputs": [{uid, name, heard, lateByMs,
    // confidence, offsetMs}], "failure"}, and read back.
    static QVariantMap measurementMap(const MeasurementReport& report);
    static MeasurementReport measurementFrom(const QVariantMap& map);

  public slots:
    Q_SCRIPTABLE void ShowPanel();
    Q_SCRIPTABLE void Toggle();
    Q_SCRIPTABLE void SetSharing(bool on);
    Q_SCRIPTABLE void Rescan();
    // Answers once a mix that plays on the output has been made anew with the offset.
    Q_SCRIPTABLE void SetSyncOffset(const QString& uid, uint milliseconds);
    // Measures how late each output of the mix sounds, listening with the input (the default
    // one when empty); answers with the report once the mix plays with the offsets found.
    Q_SCRIPTABLE QVariantMap MeasureSync(const QString& input);
    Q_SCRIPTABLE void CancelMeasurement();
    // Answers once the mix plays with the offsets from before the last measurement.
    Q_SCRIPTABLE void UndoMeasurement();
    // The mix's own volume, in percent from 0 to 100.
    Q_SCRIPTABLE void SetVolume(uint percent);
    // Shares the saved mix of that name; answers once it plays.
    Q_SCRIPTABLE void PlayMix(const QString& name);

  private:
    // Answers the current call when the request reports.
    RemoteControl::Completion replyLater();
    bool refuseWhileStarting();
    void announceChanges();
    QVariantMap properties() const;
    RemoteControl::Status status() const;
    static QVariantMap namesOf(const RemoteControl::Status& status);
    // The mix volume as the bus carries it: whole percent, -1 for none.
    static int percentOf(const std::optional<float>& volume);
    static QVariantMap offsetsOf(const SyncOffsets& offsets);
    static SyncOffsets offsetsFrom(const QVariant& map);

    QString serviceName_;
    RemoteControl* control_ = nullptr;
    QVariantMap announced_;
};

} // namespace echomesh
