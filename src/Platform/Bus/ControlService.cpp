/*
 * Puts the running program on the session bus and translates between RemoteControl's values and
 * what D-Bus can carry. claim() settles which instance owns the name, and attach() connects the
 * control behind it; in between, requests that need an answer are refused and properties read as a
 * default status. Slots that start longer work hold back their reply, and the completion they pass
 * on sends it. statusFrom and measurementFrom do the reverse for the client, so the map keys on
 * both sides must stay the same.
 */
#include "Platform/Bus/ControlService.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <cmath>

namespace echomesh {

namespace {

QStringList toQStrings(const std::vector<std::string>& strings) {
    QStringList list;
    for (const auto& string : strings) {
        list << QString::fromStdString(string);
    }
    return list;
}

std::vector<std::string> fromQStrings(const QStringList& list) {
    std::vector<std::string> strings;
    for (const auto& string : list) {
        strings.push_back(string.toStdString());
    }
    return strings;
}

} // namespace

ControlService::ControlService(QString serviceName, QObject* parent)
    : QObject(parent), serviceName_(std::move(serviceName)) {}

// The bus decides who owns the name, so of two instances that start together just one can get it.
ControlService::Claim ControlService::claim() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return Claim::unknown;
    }
    // Export first, so that whoever sees the name can already be answered.
    bus.registerObject(QString::fromLatin1(objectPath), this,
                       QDBusConnection::ExportScriptableSlots |
                           QDBusConnection::ExportAllProperties);
    if (bus.registerService(serviceName_)) {
        return Claim::only;
    }
    // The instance that lost will not serve requests, so its object comes off the bus before it
    // calls the owner.
    bus.unregisterObject(QString::fromLatin1(objectPath));
    // The answer is not looked at, and the wait ends after 2000 ms, so an owner that hangs merely
    // delays this instance.
    bus.call(QDBusMessage::createMethodCall(serviceName_, QString::fromLatin1(objectPath),
                                            QString::fromLatin1(interfaceName),
                                            QStringLiteral("ShowPanel")),
             QDBus::Block, 2000);
    return Claim::another;
}

void ControlService::attach(RemoteControl& control) {
    // The control is not owned here; it has to live as long as requests can arrive and properties
    // can be read.
    control_ = &control;
    // The state at this moment is the baseline, taken before the observer is set: later
    // announcements carry just what differs from it.
    announced_ = properties();
    control.setStatusObserver([this] { announceChanges(); });
}

RemoteControl::Status ControlService::status() const {
    // The property getters can be called as soon as the object is exported, which is before
    // attach(), so a missing control gives a default status.
    return control_ != nullptr ? control_->status() : RemoteControl::Status{};
}

// Each getter reads the status anew, so two properties read one after the other may belong to
// different moments.
bool ControlService::sharing() const {
    return status().sharing;
}

bool ControlService::busy() const {
    return status().busy;
}

QStringList ControlService::selectedOutputs() const {
    return toQStrings(status().selectedOutputs);
}

QStringList ControlService::mixMembers() const {
    return toQStrings(status().mixMembers);
}

QVariantMap ControlService::outputNames() const {
    return namesOf(status());
}

QVariantMap ControlService::syncOffsets() const {
    return offsetsOf(status().syncOffsets);
}

QVariantMap ControlService::pendingSyncOffsets() const {
    return offsetsOf(status().pendingSyncOffsets);
}

int ControlService::volume() const {
    return percentOf(status().mixVolume);
}

bool ControlService::muted() const {
    return status().mixMuted;
}

QStringList ControlService::savedMixes() const {
    return toQStrings(status().namedMixes);
}

QString ControlService::playingMix() const {
    return QString::fromStdString(status().playingMix);
}

QVariantMap ControlService::offsetsOf(const SyncOffsets& offsets) {
    QVariantMap map;
    for (const auto& [uid, offset] : offsets) {
        map.insert(QString::fromStdString(uid), offset);
    }
    return map;
}

SyncOffsets ControlService::offsetsFrom(const QVariant& map) {
    SyncOffsets offsets;
    // A map nested in another arrives from the bus as a QDBusArgument, which toMap() would not
    // open; qdbus_cast handles both that and a plain map.
    const auto entries = qdbus_cast<QVariantMap>(map);
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        bool number = false;
        const auto milliseconds = entry.value().toUInt(&number);
        // An entry that is no number is left out. Read as 0 it would look like an offset that was
        // taken back.
        if (number) {
            offsets.emplace(entry.key().toStdString(), milliseconds);
        }
    }
    return offsets;
}

QVariantMap ControlService::namesOf(const RemoteControl::Status& status) {
    QVariantMap names;
    for (const auto& [uid, name] : status.outputNames) {
        names.insert(QString::fromStdString(uid), QString::fromStdString(name));
    }
    return names;
}

QVariantMap ControlService::properties() const {
    // One reading of the state for all of them.
    const auto current = status();
    // The keys must match the Q_PROPERTY names and those in statusFrom. A property missing here
    // can still be read over the bus, but announceChanges would not report it.
    return {{QStringLiteral("Sharing"), current.sharing},
            {QStringLiteral("Busy"), current.busy},
            {QStringLiteral("SelectedOutputs"), toQStrings(current.selectedOutputs)},
            {QStringLiteral("MixMembers"), toQStrings(current.mixMembers)},
            {QStringLiteral("OutputNames"), namesOf(current)},
            {QStringLiteral("SyncOffsets"), offsetsOf(current.syncOffsets)},
            {QStringLiteral("PendingSyncOffsets"), offsetsOf(current.pendingSyncOffsets)},
            {QStringLiteral("Volume"), percentOf(current.mixVolume)},
            {QStringLiteral("Muted"), current.mixMuted},
            {QStringLiteral("SavedMixes"), toQStrings(current.namedMixes)},
            {QStringLiteral("PlayingMix"), QString::fromStdString(current.playingMix)}};
}

// A key missing from the map reads as false or empty, so an incomplete answer still gives a usable
// status.
RemoteControl::Status ControlService::statusFrom(const QVariantMap& properties) {
    RemoteControl::Status status;
    status.sharing = properties.value(QStringLiteral("Sharing")).toBool();
    status.busy = properties.value(QStringLiteral("Busy")).toBool();
    status.selectedOutputs =
        fromQStrings(properties.value(QStringLiteral("SelectedOutputs")).toStringList());
    status.mixMembers = fromQStrings(properties.value(QStringLiteral("MixMembers")).toStringList());
    const auto names = qdbus_cast<QVariantMap>(properties.value(QStringLiteral("OutputNames")));
    for (auto name = names.cbegin(); name != names.cend(); ++name) {
        status.outputNames.emplace(name.key().toStdString(), name.value().toString().toStdString());
    }
    status.syncOffsets = offsetsFrom(properties.value(QStringLiteral("SyncOffsets")));
    status.pendingSyncOffsets = offsetsFrom(properties.value(QStringLiteral("PendingSyncOffsets")));
    bool number = false;
    const auto percent = properties.value(QStringLiteral("Volume")).toInt(&number);
    // The -1 that stands for no mix fails this test and leaves mixVolume as the new status has it;
    // 45 becomes 0.45.
    if (number && percent >= 0 && percent <= 100) {
        status.mixVolume = static_cast<float>(percent) / 100.0F;
    }
    status.mixMuted = properties.value(QStringLiteral("Muted")).toBool();
    status.namedMixes = fromQStrings(properties.value(QStringLiteral("SavedMixes")).toStringList());
    status.playingMix = properties.value(QStringLiteral("PlayingMix")).toString().toStdString();
    return status;
}

// QtDBus does not send PropertiesChanged for exported properties by itself, so this compares the
// current values with those last announced and sends the difference.
void ControlService::announceChanges() {
    const auto current = properties();
    QVariantMap changed;
    for (auto property = current.cbegin(); property != current.cend(); ++property) {
        if (announced_.value(property.key()) != property.value()) {
            changed.insert(property.key(), property.value());
        }
    }
    announced_ = current;
    // A status change need not show on the bus: a volume going from 0.499 to 0.501 is 50 percent
    // both times, and no signal is sent.
    if (changed.isEmpty()) {
        return;
    }
    auto signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                             QStringLiteral("org.freedesktop.DBus.Properties"),
                                             QStringLiteral("PropertiesChanged"));
    // The last argument lists properties that changed without a value. It is empty because the new
    // values are sent along.
    signal << QString::fromLatin1(interfaceName) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// True means that the call has already been answered with an error, so the slot must do nothing
// more. It needs the context of a D-Bus call and therefore belongs inside a slot the bus has
// called.
bool ControlService::refuseWhileStarting() {
    if (control_ != nullptr) {
        return false;
    }
    sendErrorReply(QString::fromLatin1(failedError),
                   QCoreApplication::translate("CommandLine", "Echomesh is starting."));
    return true;
}

RemoteControl::Completion ControlService::replyLater() {
    // Keeps QtDBus from answering by itself when the slot returns; from here on the completion
    // owes the caller its reply.
    setDelayedReply(true);
    // message() and connection() hold just while the slot runs, and the completion may come later,
    // so it takes copies. It does not use this object.
    return [call = message(), bus = connection()](std::optional<std::string> failure) {
        // A failure becomes an error named failedError, whose text the client prints as it stands;
        // success is an empty reply. The completion should run once, as a call has one reply.
        bus.send(failure ? call.createErrorReply(QString::fromLatin1(failedError),
                                                 QString::fromStdString(*failure))
                         : call.createReply());
    };
}

void ControlService::ShowPanel() {
    // No refusal while starting: a second instance may call this before attach(), and then it does
    // nothing and still answers normally.
    if (control_ != nullptr) {
        control_->showPanel();
    }
}

void ControlService::Toggle() {
    if (!refuseWhileStarting()) {
        // replyLater() runs before toggle() is entered, so the automatic reply is already off even
        // if the completion is called at once. The other slots that pass it rely on the same
        // order.
        control_->toggle(replyLater());
    }
}

void ControlService::SetSharing(bool on) {
    if (!refuseWhileStarting()) {
        control_->setSharing(on, replyLater());
    }
}

void ControlService::SetSyncOffset(const QString& uid, uint milliseconds) {
    if (!refuseWhileStarting()) {
        control_->setSyncOffset(uid.toStdString(), milliseconds, replyLater());
    }
}

void ControlService::SetVolume(uint percent) {
    if (!refuseWhileStarting()) {
        // Passed on in percent, although the status gives the volume as a fraction of 1.
        control_->setMixVolume(percent, replyLater());
    }
}

void ControlService::PlayMix(const QString& name) {
    if (!refuseWhileStarting()) {
        control_->playMix(name.toStdString(), replyLater());
    }
}

int ControlService::percentOf(const std::optional<float>& volume) {
    // Rounded, not cut off: 0.456 gives 46. No volume gives -1, which stays distinct from a mix
    // turned down to 0.
    return volume ? static_cast<int>(std::lround(*volume * 100.0F)) : -1;
}

void ControlService::Rescan() {
    // Answers as soon as the call returns, without waiting for a result; before attach() it does
    // nothing.
    if (control_ != nullptr) {
        control_->rescan();
    }
}

QVariantMap ControlService::MeasureSync(const QString& input) {
    if (refuseWhileStarting()) {
        // This empty map is not sent, since the error reply has already answered the call.
        return {};
    }
    setDelayedReply(true);
    // replyLater() does not fit here, as the answer is a report and not just success or failure. A
    // failure travels inside a normal reply, so the outputs measured until then still reach the
    // caller.
    control_->measureSync(input.toStdString(),
                          [call = message(), bus = connection()](MeasurementReport report) {
                              bus.send(call.createReply(measurementMap(report)));
                          });
    // With the delayed reply set, this value is discarded; the caller gets the map sent by the
    // completion above.
    return {};
}

void ControlService::CancelMeasurement() {
    // Answers at once. The cancelled MeasureSync call is a separate one and gets its own reply
    // through its completion.
    if (control_ != nullptr) {
        control_->cancelMeasurement();
    }
}

void ControlService::UndoMeasurement() {
    if (!refuseWhileStarting()) {
        control_->undoMeasurement(replyLater());
    }
}

QVariantMap ControlService::measurementMap(const MeasurementReport& report) {
    QVariantList outputs;
    for (const auto& output : report.outputs) {
        // D-Bus has no null value, so "heard" says whether "lateByMs" means anything: an output
        // not heard is sent as false and 0, one exactly on time as true and 0.
        QVariantMap map{
            {QStringLiteral("uid"), QString::fromStdString(output.uid)},
            {QStringLiteral("heard"), output.lateByMs.has_value()},
            {QStringLiteral("lateByMs"), output.lateByMs.value_or(0)},
            {QStringLiteral("confidence"), output.confidence},
            {QStringLiteral("offsetMs"), output.offsetMs},
        };
        if (const auto name = report.outputNames.find(output.uid);
            name != report.outputNames.end()) {
            map.insert(QStringLiteral("name"), QString::fromStdString(name->second));
        }
        outputs << map;
    }
    QVariantMap map{{QStringLiteral("outputs"), outputs}};
    // The key is there just when the measurement failed; measurementFrom goes by its presence.
    if (report.failure) {
        map.insert(QStringLiteral("failure"), QString::fromStdString(*report.failure));
    }
    return map;
}

MeasurementReport ControlService::measurementFrom(const QVariantMap& map) {
    MeasurementReport report;
    // A list of maps arrives from the bus as a list of D-Bus arguments: each is read back as a
    // map either way.
    const auto outputs = qdbus_cast<QVariantList>(map.value(QStringLiteral("outputs")));
    for (const auto& entry : outputs) {
        const auto output = qdbus_cast<QVariantMap>(entry);
        OutputMeasurement measured;
        measured.uid = output.value(QStringLiteral("uid")).toString().toStdString();
        // Without "heard" the 0 sent for "lateByMs" is ignored and the value stays empty, so an
        // output that was not heard does not pass for one on time.
        if (output.value(QStringLiteral("heard")).toBool()) {
            measured.lateByMs = output.value(QStringLiteral("lateByMs")).toDouble();
        }
        measured.confidence = output.value(QStringLiteral("confidence")).toDouble();
        measured.offsetMs = output.value(QStringLiteral("offsetMs")).toUInt();
        if (output.contains(QStringLiteral("name"))) {
            // The bus carries a name with each output, whereas the report keeps them in one map by
            // UID. This has to come before the move below, which empties measured.
            report.outputNames.emplace(
                measured.uid, output.value(QStringLiteral("name")).toString().toStdString());
        }
        report.outputs.push_back(std::move(measured));
    }
    // Presence decides, not content: a failure with an empty text still counts as one, and the
    // client then exits with 1.
    if (map.contains(QStringLiteral("failure"))) {
        report.failure = map.value(QStringLiteral("failure")).toString().toStdString();
    }
    return report;
}

} // namespace echomesh
