#include "State/AppState.h"

#include "State/PrimaryDeviceOrder.h"

#include <algorithm>

namespace echomesh {

namespace {

std::vector<std::string> uidsOf(const std::vector<AudioDevice>& devices) {
    std::vector<std::string> uids;
    uids.reserve(devices.size());
    for (const auto& device : devices) {
        uids.push_back(device.uid);
    }
    return uids;
}

const AudioDevice* firstWithUID(const std::vector<AudioDevice>& devices, const std::string& uid) {
    const auto found =
        std::find_if(devices.begin(), devices.end(),
                     [&uid](const AudioDevice& device) { return device.uid == uid; });
    return found == devices.end() ? nullptr : &*found;
}

} // namespace

AppState::AppState(Services services) : services_(services), waiter_(services.mainLoop) {
    hasShownWelcome_ = services_.defaults.boolValue(DefaultsKeys::welcomeShown).value_or(false);

    const auto stored = services_.defaults.stringArray(DefaultsKeys::selectedUIDs)
                            .value_or(std::vector<std::string>{});
    selectedUIDs_ = std::set<std::string>(stored.begin(), stored.end());

    if (auto volumes = services_.defaults.floatDictionary(DefaultsKeys::deviceVolumes)) {
        deviceVolumes_ = std::move(*volumes);
    }

    refresh();
    startListening();
    requestNotificationPermission();
}

AppState::~AppState() {
    waiter_.cancelAll();
    if (deviceListener_) {
        mgr().removeDeviceListListener(*deviceListener_);
    }
}

void AppState::setHasShownWelcome(bool shown) {
    assign(hasShownWelcome_, shown, Field::hasShownWelcome);
}

void AppState::setDisconnectEvent(std::optional<DisconnectEvent> event) {
    assign(disconnectEvent_, std::move(event), Field::disconnectEvent);
}

AppState::ObserverToken AppState::addObserver(Observer observer) {
    const auto token = nextObserverToken_++;
    observers_.emplace_back(token, std::move(observer));
    return token;
}

void AppState::removeObserver(ObserverToken token) {
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void AppState::notify(Field field) {
    const auto observers = observers_;
    for (const auto& [token, observer] : observers) {
        observer(field);
    }
}

std::vector<AudioDevice> AppState::connectedSelected() const {
    std::vector<AudioDevice> selected;
    std::copy_if(devices_.begin(), devices_.end(), std::back_inserter(selected),
                 [this](const AudioDevice& device) { return selectedUIDs_.contains(device.uid); });
    return selected;
}

void AppState::toggle(const std::string& uid) {
    if (aggregate_) {
        return;
    }
    auto selection = selectedUIDs_;
    if (!selection.erase(uid)) {
        selection.insert(uid);
    }
    assign(selectedUIDs_, std::move(selection), Field::selectedUIDs);
    persistSelection();
}

void AppState::setVolume(const std::string& uid, float volume) {
    auto volumes = deviceVolumes_;
    volumes[uid] = volume;
    assign(deviceVolumes_, std::move(volumes), Field::deviceVolumes);
    services_.defaults.setFloatDictionary(DefaultsKeys::deviceVolumes, deviceVolumes_);
    if (const auto* device = firstWithUID(devices_, uid)) {
        mgr().setDeviceVolume(device->id, volume);
    }
}

void AppState::loadVolumesIntoDevices() {
    for (const auto& [uid, volume] : deviceVolumes_) {
        if (const auto* device = firstWithUID(devices_, uid)) {
            mgr().setDeviceVolume(device->id, volume);
        }
    }
}

void AppState::persistSelection() {
    services_.defaults.setStringArray(
        DefaultsKeys::selectedUIDs,
        std::vector<std::string>(selectedUIDs_.begin(), selectedUIDs_.end()));
}

void AppState::requestNotificationPermission() {
    services_.notifier.requestAuthorization(SystemNotifier::alert | SystemNotifier::sound);
}

void AppState::startListening() {
    deviceListener_ = mgr().addDeviceListListener([weak = std::weak_ptr(lifetime_)] {
        if (const auto self = weak.lock()) {
            (*self)->refresh();
        }
    });
}

void AppState::refresh() {
    auto previousDevices = devices_;
    assign(devices_, mgr().allOutputDevices(), Field::devices);

    const auto uids = uidsOf(devices_);
    const std::set<std::string> presentUIDs(uids.begin(), uids.end());
    std::set<std::string> stillPresent;
    std::set_intersection(selectedUIDs_.begin(), selectedUIDs_.end(), presentUIDs.begin(),
                          presentUIDs.end(), std::inserter(stillPresent, stillPresent.end()));
    assign(selectedUIDs_, std::move(stillPresent), Field::selectedUIDs);

    if (const auto defaultID = mgr().defaultOutputDeviceID()) {
        assign(defaultDeviceUID_, mgr().stringProperty(*defaultID, kAudioDevicePropertyDeviceUID),
               Field::defaultDeviceUID);
    }

    checkForDisconnect(previousDevices, presentUIDs);
}

void AppState::checkForDisconnect(const std::vector<AudioDevice>& previousDevices,
                                  const std::set<std::string>& presentUIDs) {
    if (!aggregate_) {
        return;
    }
    const auto& members = aggregate_->deviceUIDs;
    const auto missing = std::find_if(members.begin(), members.end(),
                                      [&](const auto& uid) { return !presentUIDs.contains(uid); });
    if (missing == members.end() || disconnectEvent_) {
        return;
    }
    const auto* known = firstWithUID(previousDevices, *missing);
    const auto name = known != nullptr ? known->name : *missing;
    assign(disconnectEvent_, DisconnectEvent{*missing, name}, Field::disconnectEvent);
    sendDisconnectNotification(name);
}

void AppState::sendDisconnectNotification(const std::string& deviceName) {
    services_.notifier.post(SystemNotification{
        "Echomesh \u2014 Device Disconnected",
        "\"" + deviceName + "\" left the mix. Open Echomesh to rebuild or reset.",
        true,
        "disconnect-" + deviceName,
    });
}

void AppState::fail(const std::string& description) {
    assign(errorMessage_, description, Field::errorMessage);
    assign(busy_, false, Field::busy);
}

Task AppState::makeDefaultMultiOutput(const std::vector<std::string>& memberUIDs,
                                      const std::string& masterUID,
                                      std::optional<AudioObjectID>& madeDefault) {
    AudioObjectID device = kAudioObjectUnknown;
    try {
        device = mgr().createMultiOutputDevice(memberUIDs, masterUID);
    } catch (const AudioManagerError& error) {
        fail(error.errorDescription());
        co_return;
    }

    if (co_await waiter_.wait(fuseWait) == WaitResult::interrupted) {
        fail(std::string(interruptionDescription));
        co_return;
    }

    try {
        mgr().setDefaultOutputDevice(device);
    } catch (const AudioManagerError& error) {
        fail(error.errorDescription());
        co_return;
    }
    madeDefault = device;
}

std::optional<AudioObjectID> AppState::originalDefaultDevice(const AggregateState& mix) const {
    // An empty UID means that no default was known before fusing: nothing to give back.
    if (mix.originalDefaultUID.empty()) {
        return std::nullopt;
    }
    return mgr().deviceIDForUID(mix.originalDefaultUID);
}

Task AppState::fuse() {
    if (aggregate_ || connectedSelected().size() < 2) {
        co_return;
    }
    assign(busy_, true, Field::busy);
    assign(errorMessage_, std::nullopt, Field::errorMessage);

    const auto members = connectedSelected();
    const auto primary = *primaryDevice(members);
    const auto memberUIDs = uidsOf(members);
    const auto previousDefault = defaultDeviceUID_;

    std::optional<AudioObjectID> device;
    co_await makeDefaultMultiOutput(memberUIDs, primary.uid, device);
    if (!device) {
        co_return;
    }

    assign(aggregate_,
           AggregateState{memberUIDs, primary.uid, primary.nominalSampleRate,
                          previousDefault.value_or(""), *device},
           Field::aggregate);
    assign(defaultDeviceUID_, mgr().stringProperty(*device, kAudioDevicePropertyDeviceUID),
           Field::defaultDeviceUID);
    loadVolumesIntoDevices();
    services_.notificationCenter.post(echomeshStateChanged);
    assign(busy_, false, Field::busy);
}

Task AppState::reset() {
    if (!aggregate_) {
        co_return;
    }
    const auto mix = *aggregate_;
    assign(busy_, true, Field::busy);
    assign(errorMessage_, std::nullopt, Field::errorMessage);

    bool destroy = true;
    if (const auto original = originalDefaultDevice(mix)) {
        try {
            mgr().setDefaultOutputDevice(*original);
        } catch (const AudioManagerError& error) {
            assign(errorMessage_, error.errorDescription(), Field::errorMessage);
            destroy = false;
        }
    }
    if (destroy && co_await waiter_.wait(resetWait) == WaitResult::interrupted) {
        assign(errorMessage_, std::string(interruptionDescription), Field::errorMessage);
        destroy = false;
    }
    if (destroy) {
        try {
            mgr().destroyMultiOutputDevice(mix.multiOutputDeviceID);
        } catch (const AudioManagerError& error) {
            assign(errorMessage_, error.errorDescription(), Field::errorMessage);
        }
    }

    assign(aggregate_, std::nullopt, Field::aggregate);
    assign(disconnectEvent_, std::nullopt, Field::disconnectEvent);
    assign(selectedUIDs_, std::set<std::string>{}, Field::selectedUIDs);
    persistSelection();
    refresh();
    services_.notificationCenter.post(echomeshStateChanged);
    assign(busy_, false, Field::busy);
}

Task AppState::rebuildWithoutDisconnected() {
    if (!aggregate_ || !disconnectEvent_) {
        co_return;
    }
    const auto mix = *aggregate_;
    const auto event = *disconnectEvent_;

    auto remainingUIDs = mix.deviceUIDs;
    std::erase(remainingUIDs, event.deviceUID);

    std::vector<AudioDevice> candidates;
    std::copy_if(devices_.begin(), devices_.end(), std::back_inserter(candidates),
                 [&](const AudioDevice& device) {
                     return std::find(remainingUIDs.begin(), remainingUIDs.end(), device.uid) !=
                            remainingUIDs.end();
                 });
    const auto primary = primaryDevice(candidates);

    // With fewer than two members left, or none of them connected to be the clock, there is
    // no mix to rebuild: sharing ends as if switched off.
    if (remainingUIDs.size() < 2 || !primary) {
        co_await reset();
        co_return;
    }

    assign(busy_, true, Field::busy);
    assign(errorMessage_, std::nullopt, Field::errorMessage);

    try {
        mgr().destroyMultiOutputDevice(mix.multiOutputDeviceID);
    } catch (const AudioManagerError& error) {
        fail(error.errorDescription());
        co_return;
    }

    if (co_await waiter_.wait(rebuildWait) == WaitResult::interrupted) {
        fail(std::string(interruptionDescription));
        co_return;
    }

    std::optional<AudioObjectID> device;
    co_await makeDefaultMultiOutput(remainingUIDs, primary->uid, device);
    if (!device) {
        co_return;
    }

    assign(aggregate_,
           AggregateState{remainingUIDs, primary->uid, primary->nominalSampleRate,
                          mix.originalDefaultUID, *device},
           Field::aggregate);
    assign(disconnectEvent_, std::nullopt, Field::disconnectEvent);
    assign(busy_, false, Field::busy);
}

void AppState::handleTermination() {
    if (!aggregate_) {
        return;
    }
    try {
        if (const auto original = originalDefaultDevice(*aggregate_)) {
            mgr().setDefaultOutputDevice(*original);
        }
    } catch (const AudioManagerError&) {
        // The process is ending; there is nobody left to tell.
    }
    try {
        mgr().destroyMultiOutputDevice(aggregate_->multiOutputDeviceID);
    } catch (const AudioManagerError&) {
        // As above.
    }
}

} // namespace echomesh
