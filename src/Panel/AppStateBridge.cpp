#include "Panel/AppStateBridge.h"

#include "Runtime/OutsideText.h"
#include "Views/AggregateCardModel.h"
#include "Views/ContentViewModel.h"
#include "Views/Symbols.h"

#include <QVariantMap>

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
        return true;
    default:
        return false;
    }
}

} // namespace

AppStateBridge::AppStateBridge(AppState& state, AudioDeviceManager& manager,
                               DefaultsStore& defaults, NotificationCenter& center, QObject* parent)
    : QObject(parent), state_(state), manager_(manager), defaults_(defaults), devices_(this),
      sizeObserver_(center),
      observer_(state.addObserver([this](AppState::Field field) { stateChanged(field); })) {
    updateDevices();
}

AppStateBridge::~AppStateBridge() {
    state_.removeObserver(observer_);
}

void AppStateBridge::stateChanged(AppState::Field field) {
    switch (field) {
    case AppState::Field::devices:
        emit devicesChanged();
        break;
    case AppState::Field::selectedUIDs:
        emit selectedUIDsChanged();
        break;
    case AppState::Field::aggregate:
        emit aggregateChanged();
        break;
    case AppState::Field::defaultDeviceUID:
        emit defaultDeviceUIDChanged();
        break;
    case AppState::Field::busy:
        emit busyChanged();
        break;
    case AppState::Field::disconnectEvent:
        emit disconnectEventChanged();
        break;
    case AppState::Field::errorMessage:
        emit errorMessageChanged();
        break;
    case AppState::Field::hasShownWelcome:
        emit hasShownWelcomeChanged();
        break;
    case AppState::Field::deviceVolumes:
        emit deviceVolumesChanged();
        break;
    case AppState::Field::soundServerReachable:
        emit soundServerReachableChanged();
        break;
    }
    if (shapesRows(field)) {
        updateDevices();
    }
    emit panelChanged();
}

void AppStateBridge::updateDevices() {
    std::vector<DeviceListRow> rows;
    for (auto& section : deviceSections(state_, manager_.hardware())) {
        const auto title = text(section.title);
        for (auto& row : section.rows) {
            rows.push_back({title, std::move(row)});
        }
    }
    devices_.update(std::move(rows));
}

QStringList AppStateBridge::selectedUIDs() const {
    QStringList uids;
    for (const auto& uid : state_.selectedUIDs()) {
        uids.push_back(text(uid));
    }
    return uids;
}

bool AppStateBridge::aggregateActive() const {
    return state_.aggregate().has_value();
}

QString AppStateBridge::defaultDeviceUID() const {
    return text(state_.defaultDeviceUID().value_or(""));
}

bool AppStateBridge::busy() const {
    return state_.busy();
}

bool AppStateBridge::hasDisconnectEvent() const {
    return state_.disconnectEvent().has_value();
}

QString AppStateBridge::errorMessage() const {
    return text(state_.errorMessage().value_or(""));
}

bool AppStateBridge::hasError() const {
    return state_.errorMessage().has_value();
}

bool AppStateBridge::hasShownWelcome() const {
    return state_.hasShownWelcome();
}

bool AppStateBridge::soundServerReachable() const {
    return state_.soundServerReachable();
}

QString AppStateBridge::subtitle() const {
    return text(echomesh::subtitle(state_));
}

QString AppStateBridge::toggleSubtitle() const {
    return text(echomesh::toggleSubtitle(state_));
}

bool AppStateBridge::shareSwitchOn() const {
    return echomesh::shareSwitchIsOn(state_);
}

bool AppStateBridge::shareSwitchEnabled() const {
    return echomesh::shareSwitchEnabled(state_);
}

bool AppStateBridge::latencyHintVisible() const {
    return showsLatencyHint(state_);
}

QString AppStateBridge::disconnectTitle() const {
    const auto banner = disconnectBanner(state_);
    return banner ? text(banner->title) : QString();
}

QString AppStateBridge::disconnectPrimaryLabel() const {
    const auto banner = disconnectBanner(state_);
    return banner ? text(banner->primaryLabel) : QString();
}

bool AppStateBridge::disconnectPrimaryEnabled() const {
    const auto banner = disconnectBanner(state_);
    return banner && banner->primaryEnabled;
}

QString AppStateBridge::cardDetail() const {
    const auto& mix = state_.aggregate();
    if (!mix) {
        return {};
    }
    return text(aggregateDetailLine(aggDevices(*mix, state_.devices()).size(), mix->sampleRate,
                                    manager_.reportedLatencyMs(mix->multiOutputDeviceID)));
}

QVariantList AppStateBridge::cardChips() const {
    QVariantList chips;
    if (const auto& mix = state_.aggregate()) {
        for (const auto& chip : deviceChips(*mix, state_.devices())) {
            chips.push_back(QVariantMap{
                {"deviceId", QVariant::fromValue(chip.device.id)},
                {"name", text(displayLine(chip.device.name))},
                {"transportSymbol", text(std::string(transportSymbol(chip.device.transportType)))},
                {"isPrimary", chip.isPrimary},
            });
        }
    }
    return chips;
}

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

void AppStateBridge::refresh() {
    state_.refresh();
}

void AppStateBridge::toggle(const QString& uid) {
    state_.toggle(uid.toStdString());
}

void AppStateBridge::setVolume(const QString& uid, float volume) {
    state_.setVolume(uid.toStdString(), volume);
}

void AppStateBridge::allow() {
    state_.setHasShownWelcome(true);
    defaults_.setBool(DefaultsKeys::welcomeShown, true);
}

void AppStateBridge::reportSize(qreal width, qreal height) {
    sizeObserver_.measured({width, height});
}

} // namespace echomesh
