/*
 * Joins the application state and the measurement to the panel: their observers call in, a
 * complete snapshot of what the panel shows is worked out anew, and a signal goes out for each
 * property that differs from the snapshot before. The device rows take a separate path into their
 * own list model, rebuilt only for the fields that shape them. Calls from the panel go the other
 * way, handed on to the state or the measurement. The other-rooms and shortcut properties are set
 * from outside and stay out of the snapshot.
 */
#include "Panel/AppStateBridge.h"

#include "Runtime/OutsideText.h"
#include "State/DeviceLookup.h"
#include "Views/AggregateCardModel.h"
#include "Views/ContentViewModel.h"
#include "Views/MeasurementText.h"
#include "Views/Symbols.h"

#include <QVariantMap>
#include <algorithm>

namespace echomesh {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The fields a device row is made from; the others leave the list as it is.
bool shapesRows(AppState::Field field) {
    switch (field) {
    case AppState::Field::devices:
    case AppState::Field::selectedUIDs:
    case AppState::Field::aggregate:
    case AppState::Field::defaultDeviceUID:
    case AppState::Field::deviceVolumes:
    case AppState::Field::liveVolumes:
        return true;
    // Such a field still reaches update(); it only spares the row list a rebuild.
    default:
        return false;
    }
}

} // namespace

// Members are initialised in the order the header declares them, and that order matters:
// shownNow() copies inputs_, so inputs_ comes before shown_, and both are filled before the
// observers are added, whose callbacks use them.
AppStateBridge::AppStateBridge(AppState& state, OffsetMeasurement& measurement,
                               AudioDeviceManager& manager, DefaultsStore& defaults,
                               NotificationCenter& center, QObject* parent)
    : QObject(parent), state_(state), measurement_(measurement), manager_(manager),
      defaults_(defaults), devices_(this), sizeObserver_(center), inputs_(inputsOf(manager)),
      shown_(shownNow()),
      observer_(state.addObserver([this](AppState::Field field) { stateChanged(field); })),
      measurementObserver_(measurement.addObserver([this] { update(); })) {
    // The observers tell only of later changes, so the list gets its first rows here.
    updateDevices();
}

// Both callbacks hold `this`, so they are taken off before the members they use are destroyed.
AppStateBridge::~AppStateBridge() {
    measurement_.removeObserver(measurementObserver_);
    state_.removeObserver(observer_);
}

void AppStateBridge::stateChanged(AppState::Field field) {
    if (shapesRows(field)) {
        updateDevices();
    }
    // The device list is read again whenever the server's list changes, inputs included.
    if (field == AppState::Field::devices) {
        // Must come before update(), whose snapshot copies inputs_; afterwards, the new inputs
        // would not show until the next change.
        inputs_ = inputsOf(manager_);
    }
    update();
}

// Starts from the first values in the header's property list, so whatever a branch below leaves
// alone falls back to them: once a banner is gone its texts are empty again, and without a mix the
// card has no chips and no rows. Nothing carries over from the snapshot before.
AppStateBridge::Shown AppStateBridge::shownNow() const {
    Shown now;
    for (const auto& uid : state_.selectedUIDs()) {
        now.selectedUIDs.push_back(text(uid));
    }
    const auto& mix = state_.aggregate();
    now.aggregateActive = mix.has_value();
    now.defaultDeviceUID = text(state_.defaultDeviceUID().value_or(""));
    now.busy = state_.busy();
    now.hasDisconnectEvent = state_.disconnectEvent().has_value();
    now.errorMessage = text(state_.errorMessage().value_or(""));
    // Kept apart from the text, because an error with an empty message and no error at all give
    // the same errorMessage.
    now.hasError = state_.errorMessage().has_value();
    now.hasShownWelcome = state_.hasShownWelcome();
    now.soundServerReachable = state_.soundServerReachable();
    now.subtitle = text(echomesh::subtitle(state_));
    now.toggleSubtitle = text(echomesh::toggleSubtitle(state_));
    now.shareSwitchOn = shareSwitchIsOn(state_);
    now.shareSwitchEnabled = echomesh::shareSwitchEnabled(state_);
    now.latencyHintVisible = showsLatencyHint(state_);
    if (const auto banner = disconnectBanner(state_)) {
        now.disconnectTitle = text(banner->title);
        now.disconnectPrimaryLabel = text(banner->primaryLabel);
        now.disconnectPrimaryEnabled = banner->primaryEnabled;
    }
    if (const auto banner = leftMemberBanner(state_)) {
        now.hasLeftMember = true;
        now.leftMemberTitle = text(banner->title);
        now.leftMemberBody = text(banner->body);
        now.addBackLabel = text(banner->addLabel);
        now.addBackEnabled = banner->addEnabled;
    }
    now.keepPlaying = state_.keepPlaying();
    for (const auto& named : state_.namedMixes()) {
        now.namedMixes.push_back(text(named.name));
    }
    if (const auto* playing = state_.playingNamedMix()) {
        now.playingMix = text(playing->name);
    }
    if (const auto& volume = state_.mixVolume()) {
        now.hasMixVolume = true;
        now.mixVolume = volume->volume;
        now.mixMuted = volume->muted;
    }
    // The card's detail, chips and sync rows exist only with a mix; each is built from the mix and
    // the current device list together.
    if (mix) {
        now.cardDetail =
            text(aggregateDetailLine(aggDevices(*mix, state_.devices()).size(), mix->sampleRate,
                                     manager_.reportedLatencyMs(mix->multiOutputDeviceID)));
        for (const auto& chip : deviceChips(*mix, state_.devices())) {
            now.cardChips.push_back(QVariantMap{
                {"deviceId", QVariant::fromValue(chip.device.id)},
                {"name", text(displayLine(chip.device.name))},
                {"transportSymbol", text(std::string(deviceSymbol(chip.device)))},
                {"isPrimary", chip.isPrimary},
            });
        }
        const auto& results = measurement_.results();
        // Shown once nothing is being made: a remake under way is no news.
        const auto pending = state_.busy() ? SyncOffsets{} : state_.pendingSyncOffsets();
        for (const auto& row : syncRows(*mix, state_.devices(), state_.syncOffsets())) {
            // Results are matched to rows by UID, not by position, so a member without a result
            // simply finds none.
            const auto measured =
                std::find_if(results.begin(), results.end(),
                             [&row](const auto& result) { return result.uid == row.device.uid; });
            // `heard` is false both for a member that was not measured and for one measured but
            // not heard; an unmeasured one is told apart by its empty `result`.
            const bool wasMeasured = measured != results.end();
            now.cardSyncRows.push_back(QVariantMap{
                {"uid", text(row.device.uid)},
                {"name", text(displayLine(row.device.name))},
                {"offsetMs", row.offsetMs},
                {"result", wasMeasured ? text(measurementResultText(*measured)) : QString()},
                {"heard", wasMeasured && measured->lateByMs.has_value()},
                {"pending", pending.contains(row.device.uid)},
            });
        }
    }
    now.measuring = measurement_.measuring();
    if (const auto& progress = measurement_.progress()) {
        // The output being measured may be missing from the device list; its UID then stands in
        // for the name.
        const auto* output = firstWithUID(state_.devices(), progress->outputUID);
        now.measurementStatus = text(measurementStatusText(
            *progress, displayLine(output != nullptr ? output->name : progress->outputUID)));
        now.measurementHint = text(measurementHintText(measurement_.pausedPlayers()));
        now.measurementProgress = measurementFraction(*progress);
    }
    now.measurementFailure = text(measurement_.failure().value_or(""));
    // While a measurement runs there is no undo to offer, even if an earlier one could be undone.
    now.canUndoMeasurement = measurement_.canUndo() && !now.measuring;
    now.measurementInputs = inputs_;
    return now;
}

// The first entry's empty UID comes back through startMeasurement() when the user picks it, and
// stands for the default input. It is there even when no input device is listed.
QVariantList AppStateBridge::inputsOf(const AudioDeviceManager& manager) {
    QVariantList inputs{
        QVariantMap{{"uid", QString()}, {"name", text(translated("Panel", "Default input"))}}};
    for (const auto& input : manager.allInputDevices()) {
        inputs.push_back(
            QVariantMap{{"uid", text(input.uid)}, {"name", text(displayLine(input.name))}});
    }
    return inputs;
}

// Works in two passes: the first stores the new values and notes which signals are due, the second
// sends them. If only mixMuted differs, one value is stored and mixMutedChanged alone is sent.
void AppStateBridge::update() {
    auto now = shownNow();
    std::vector<void (AppStateBridge::*)()> changes;
    // Generic because the properties differ in type. The value is moved out of `now`, which is not
    // read again for that property.
    const auto take = [&changes](auto& shown, auto& value, void (AppStateBridge::*signal)()) {
        if (!(shown == value)) {
            shown = std::move(value);
            changes.push_back(signal);
        }
    };
// The name gives the field in both snapshots and the signal to send, so a line added to the
// property list is compared here with no further code. The type and the first value are not
// needed.
#define ECHOMESH_TAKE_SHOWN(type, name, initial)                                                   \
    take(shown_.name, now.name, &AppStateBridge::name##Changed);
    ECHOMESH_SHOWN_PROPERTIES(ECHOMESH_TAKE_SHOWN)
#undef ECHOMESH_TAKE_SHOWN
    // Told once every value is in place, so that a binding reading two of them sees both new.
    for (const auto signal : changes) {
        // The list is local and holds signals, not values: if a slot leads back into update(),
        // that call has a list of its own, and the signals still due here let bindings read the
        // newest values.
        emit(this->*signal)();
    }
}

// Flattens the sections into one list, each row carrying its section's title: sections of one and
// three rows give four rows, the last three with the same title.
void AppStateBridge::updateDevices() {
    std::vector<DeviceListRow> rows;
    for (auto& section : deviceSections(state_, manager_.hardware())) {
        const auto title = text(section.title);
        for (auto& row : section.rows) {
            // The title is copied because the section's next rows need it too; the row is moved,
            // as the sections are thrown away afterwards.
            rows.push_back({title, std::move(row)});
        }
    }
    devices_.update(std::move(rows));
}

// The request does not touch shareSwitchOn, which is worked out from the state at the next update.
void AppStateBridge::setShareAudio(bool on) {
    if (on) {
        state_.fuse();
    } else {
        state_.reset();
    }
}

void AppStateBridge::rebuildWithoutDisconnected() {
    state_.rebuildWithoutDisconnected();
}

void AppStateBridge::dismissDisconnect() {
    state_.setDisconnectEvent(std::nullopt);
}

void AppStateBridge::addLeftMemberBack() {
    state_.addLeftMemberBack();
}

void AppStateBridge::dismissLeftMember() {
    state_.dismissLeftMember();
}

void AppStateBridge::setKeepPlaying(bool on) {
    state_.setKeepPlaying(on);
}

void AppStateBridge::refresh() {
    state_.refresh();
}

void AppStateBridge::toggle(const QString& uid) {
    state_.toggle(uid.toStdString());
}

void AppStateBridge::playVolume(const QString& uid, float volume) {
    state_.playVolume(uid.toStdString(), volume);
}

void AppStateBridge::setVolume(const QString& uid, float volume) {
    state_.setVolume(uid.toStdString(), volume);
}

void AppStateBridge::setMute(const QString& uid, bool muted) {
    state_.setMute(uid.toStdString(), muted);
}

void AppStateBridge::playMixVolume(float volume) {
    state_.playMixVolume(volume);
}

void AppStateBridge::setMixVolume(float volume) {
    state_.setMixVolume(volume);
}

void AppStateBridge::setMixMute(bool muted) {
    state_.setMixMute(muted);
}

void AppStateBridge::playMix(const QString& name) {
    // A request made while the state is busy is dropped, not queued, and the caller is not told.
    if (!state_.busy()) {
        state_.playMix(name.toStdString());
    }
}

QString AppStateBridge::saveMix(const QString& name) {
    // No problem becomes an empty text, so the panel can test the answer for emptiness;
    // renameMix() does the same.
    return text(state_.saveMix(name.toStdString()).value_or(""));
}

QString AppStateBridge::renameMix(const QString& name, const QString& newName) {
    return text(state_.renameMix(name.toStdString(), newName.toStdString()).value_or(""));
}

void AppStateBridge::deleteMix(const QString& name) {
    state_.deleteMix(name.toStdString());
}

void AppStateBridge::setSyncOffset(const QString& uid, double milliseconds) {
    state_.setSyncOffset(uid.toStdString(), milliseconds);
}

void AppStateBridge::startMeasurement(const QString& inputUid) {
    measurement_.start(inputUid.toStdString());
}

void AppStateBridge::cancelMeasurement() {
    measurement_.cancel();
}

void AppStateBridge::undoMeasurement() {
    measurement_.undo();
}

void AppStateBridge::allow() {
    // Two separate records: the state's flag is what hasShownWelcome reads, the stored one is what
    // outlasts this run.
    state_.setHasShownWelcome(true);
    defaults_.setBool(DefaultsKeys::welcomeShown, true);
}

void AppStateBridge::setOtherRooms(bool offered, bool on, const QString& problem,
                                   const QStringList& away) {
    // The four values share one signal, so they are compared together: a change in any one sends
    // it once, and a repeated call with equal values sends nothing.
    if (offered == otherRoomsOffered_ && on == otherRoomsOn_ && problem == otherRoomsProblem_ &&
        away == otherRoomsAway_) {
        return;
    }
    otherRoomsOffered_ = offered;
    otherRoomsOn_ = on;
    otherRoomsProblem_ = problem;
    otherRoomsAway_ = away;
    emit otherRoomsChanged();
}

void AppStateBridge::setShortcutSetupOffered(bool offered) {
    // exchange() stores the new value and returns the old one, so the property is already up to
    // date when the signal goes out.
    if (std::exchange(shortcutSetupOffered_, offered) != offered) {
        emit shortcutSetupOfferedChanged();
    }
}

void AppStateBridge::reportSize(qreal width, qreal height) {
    sizeObserver_.measured({width, height});
}

} // namespace echomesh
