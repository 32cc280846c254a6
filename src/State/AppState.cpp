/*
 * Keeps the program's picture of the sound server: the outputs, the ticked ones, the default
 * output and the mix being shared. The constructor loads the stored settings, takes a first
 * reading and then listens for changes. A change of the device list leads to refresh, which reads
 * the server again and works out in a fixed order what became of the session, the ticks, the mix
 * and its members. State that observers follow is changed through assign with its Field. Callbacks
 * that could outlive the object hold only a weak pointer to lifetime_ and do nothing once it is
 * gone.
 */
#include "State/AppState.h"

#include "Models/SnapcastPlayer.h"
#include "Runtime/OutsideText.h"
#include "Runtime/Translation.h"
#include "State/DeviceLookup.h"
#include "State/RemainingMembers.h"

#include <algorithm>
#include <cmath>

namespace echomesh {

AppState::AppState(Services services) : services_(services), waiter_(services.mainLoop) {
    hasShownWelcome_ = services_.defaults.boolValue(DefaultsKeys::welcomeShown).value_or(false);

    const auto stored = services_.defaults.stringArray(DefaultsKeys::selectedUIDs)
                            .value_or(std::vector<std::string>{});
    selectedUIDs_ = std::set<std::string>(stored.begin(), stored.end());
    // Players in other rooms may be listed later than the first refresh, which drops ticks of
    // absent devices. Theirs are set aside here, and presentSelection adds them back until the
    // deadline.
    AwaitedPlayers awaited{{}, services_.mainLoop.now() + serverReturnWait};
    std::copy_if(stored.begin(), stored.end(), std::inserter(awaited.uids, awaited.uids.end()),
                 [](const std::string& uid) { return isSnapcastPlayer(uid); });
    if (!awaited.uids.empty()) {
        awaitedPlayers_ = std::move(awaited);
        refreshWhenTheWaitIsOver();
    }

    if (auto volumes = services_.defaults.floatDictionary(DefaultsKeys::deviceVolumes)) {
        deviceVolumes_ = std::move(*volumes);
    }
    keepPlaying_ = services_.defaults.boolValue(DefaultsKeys::keepPlaying).value_or(false);
    if (const auto records =
            services_.defaults.records(DefaultsKeys::savedMixes, isNamedMixRecord)) {
        namedMixes_ = namedMixesFrom(*records);
    }
    // A missing value counts as full volume, and a stored one outside the range is pulled to its
    // nearer end, so 1.4 becomes 1.
    storedMixVolume_ = std::clamp(
        services_.defaults.floatValue(DefaultsKeys::mixVolume).value_or(1.0F), 0.0F, 1.0F);
    if (const auto offsets = services_.defaults.integerDictionary(DefaultsKeys::syncOffsets, 0,
                                                                  longestSyncOffsetMs)) {
        for (const auto& [uid, offset] : *offsets) {
            // A result that tests false, such as 0, is not stored, so an output without an offset
            // has no entry.
            if (const auto onGrid = syncOffsetFrom(static_cast<double>(offset))) {
                syncOffsets_.emplace(uid, onGrid);
            }
        }
    }

    // Both sessions are set before the first refresh; otherwise followServerSession would compare
    // with a session never read and take the start for a server restart.
    session_ = mgr().serverSession();
    mixSession_ = session_;
    refresh();
    startListening();
    if (services_.batteries != nullptr) {
        batteriesObserver_ = services_.batteries->addObserver([this] { updateBatteries(); });
    }
    requestNotificationPermission();
}

// The flag goes up before the waits are cancelled, so anything that runs because of the cancelling
// already finds it set. The listeners are then taken off the server. The refresh posted by
// refreshWhenTheWaitIsOver is not withdrawn; its weak pointer makes it harmless.
AppState::~AppState() {
    tearingDown_ = true;
    if (batteriesObserver_) {
        services_.batteries->removeObserver(*batteriesObserver_);
    }
    waiter_.cancelAll();
    if (deviceListener_) {
        mgr().removeDeviceListListener(*deviceListener_);
    }
    if (defaultListener_) {
        mgr().removeDefaultOutputListener(*defaultListener_);
    }
    for (const auto& [device, listener] : volumeListeners_) {
        mgr().removeDevicePropertyListener(device, listener);
    }
}

void AppState::setHasShownWelcome(bool shown) {
    assign(hasShownWelcome_, shown, Field::hasShownWelcome);
}

void AppState::setDisconnectEvent(std::optional<DisconnectEvent> event) {
    assign(disconnectEvent_, std::move(event), Field::disconnectEvent);
}

AppState::ObserverToken AppState::addObserver(Observer observer) {
    return observers_.add(std::move(observer));
}

void AppState::removeObserver(ObserverToken token) {
    observers_.remove(token);
}

void AppState::notify(Field field) {
    observers_.notify(field);
    // Every output listed and the mix have their volumes followed, from the moment they are.
    if (field == Field::devices || field == Field::aggregate) {
        followVolumes();
    }
}

// The result follows the order of the device list, not the order of ticking, and leaves out ticked
// outputs that are not listed.
std::vector<AudioDevice> AppState::connectedSelected() const {
    std::vector<AudioDevice> selected;
    std::copy_if(devices_.begin(), devices_.end(), std::back_inserter(selected),
                 [this](const AudioDevice& device) { return selectedUIDs_.contains(device.uid); });
    return selected;
}

// While a mix exists the ticks are fixed, and the call does nothing.
void AppState::toggle(const std::string& uid) {
    if (aggregate_) {
        return;
    }
    auto selection = selectedUIDs_;
    if (!selection.erase(uid)) {
        selection.insert(uid);
    } else {
        // Unticked by the user, not by the outage or the start.
        if (serverReturn_) {
            // Without this, presentSelection would put the tick back at the next refresh.
            serverReturn_->selection.erase(uid);
        }
        if (awaitedPlayers_) {
            awaitedPlayers_->uids.erase(uid);
        }
    }
    assign(selectedUIDs_, std::move(selection), Field::selectedUIDs);
    persistSelection();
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
    // The default output can change elsewhere without any change of the device list.
    defaultListener_ = mgr().addDefaultOutputListener([weak = std::weak_ptr(lifetime_)] {
        // The default is read first, so the two steps after it work with the current one.
        if (const auto self = weak.lock()) {
            (*self)->readDefaultOutput(true);
            // A default written back during a hang arrives once the server answers again.
            (*self)->finishSwitchOffIfDue();
            (*self)->retryUnansweredSyncOffsets();
        }
    });
}

// When the server names no default output, the last known one stays. refresh passes false and
// assigns the value even if it is the same; the listener passes true and acts only on a change.
void AppState::readDefaultOutput(bool onlyWhenChanged) {
    if (const auto defaultID = mgr().defaultOutputDeviceID()) {
        auto uid = mgr().stringProperty(*defaultID, kAudioDevicePropertyDeviceUID);
        if (!onlyWhenChanged || uid != defaultDeviceUID_) {
            // The user chose another default while sharing: after a crash, it stays theirs.
            if (aggregate_ && !busy_ && defaultDeviceUID_ != uid) {
                // The new default is compared with the mix's own UID, since the default moving to
                // the mix is not a choice of another output. If that UID cannot be read, the
                // record is left alone.
                if (const auto mixUID = mgr().stringProperty(aggregate_->multiOutputDeviceID,
                                                             kAudioDevicePropertyDeviceUID);
                    mixUID && uid != mixUID) {
                    writeMixRecord(aggregate_->originalDefaultUID, false);
                }
            }
            // Assigned after the check above, which needs the former default to see that it
            // changed.
            assign(defaultDeviceUID_, std::move(uid), Field::defaultDeviceUID);
        }
    }
}

// Safe to call at any time on the main loop, with or without a change: it compares the server's
// present state with the remembered one. The order of the steps matters, as several use what an
// earlier one has just set.
void AppState::refresh() {
    // checkForDisconnect looks up the name of a vanished member here, as the new list no longer
    // has it.
    auto previousDevices = devices_;
    const auto session = mgr().serverSession();
    assign(devices_, withBatteries(mgr().allOutputDevices()), Field::devices);
    noticeLowBatteries();
    // Must come before the ticks are narrowed below: on a new session it saves the selection as it
    // was, and checkRecordedMix needs the serverReturn_ it creates to keep a lost mix.
    followServerSession(session);
    if (session == 0) {
        // An unreachable server is an unknown list, not an empty one: the selection, the
        // default output and any pending disconnect stay as they were.
        checkRecordedMix(session);
        return;
    }

    const auto uids = uidsOf(devices_);
    const std::set<std::string> presentUIDs(uids.begin(), uids.end());
    if (awaitedPlayers_ && services_.mainLoop.now() >= awaitedPlayers_->deadline) {
        awaitedPlayers_.reset();
    }
    // Changes the ticks in memory only; the stored selection is written by persistSelection, which
    // is not called here.
    assign(selectedUIDs_, presentSelection(presentUIDs), Field::selectedUIDs);
    readDefaultOutput(false);

    // Runs before the search for missing members, so a mix that is itself gone is not also
    // reported as a disconnected output.
    checkRecordedMix(session);
    checkForDisconnect(previousDevices, presentUIDs);
    // A create whose answer never came (the server hung past the wait) shows up once the server
    // answers again, owned by nobody: it goes at once.
    if (!busy_) {
        mgr().destroyLeftoverMultiOutputDevices(ownedMultiOutputDevices());
    }
    restoreLostMixIfDue();
    finishSwitchOffIfDue();
    retryUnansweredSyncOffsets();
}

// Once the wait is over there may be no device change to cause a refresh, so this one makes sure
// that the deadline is noticed.
void AppState::refreshWhenTheWaitIsOver() {
    services_.mainLoop.postAfter(serverReturnWait, [weak = std::weak_ptr(lifetime_)] {
        if (const auto self = weak.lock()) {
            (*self)->refresh();
        }
    });
}

// Session 0 stands for an unreachable server. A restart usually shows as two changes, say 7 to 0
// and then 0 to 9: the first saves the ticks and sets the deadline, and the second finds
// serverReturn_ there and keeps both, so ticks narrowed in between do not replace the saved ones.
void AppState::followServerSession(std::uint32_t session) {
    if (soundServerReachable_ != (session != 0)) {
        assign(soundServerReachable_, session != 0, Field::soundServerReachable);
    }
    if (session == session_) {
        return;
    }
    session_ = session;
    if (!serverReturn_) {
        serverReturn_ =
            ServerReturn{selectedUIDs_, std::nullopt, services_.mainLoop.now() + serverReturnWait};
        refreshWhenTheWaitIsOver();
    }
}

std::set<std::string> AppState::presentSelection(const std::set<std::string>& presentUIDs) const {
    auto selection = selectedUIDs_;
    // Ticks of devices that the server has not listed again yet come back with them.
    if (serverReturn_) {
        selection.insert(serverReturn_->selection.begin(), serverReturn_->selection.end());
    }
    if (awaitedPlayers_) {
        selection.insert(awaitedPlayers_->uids.begin(), awaitedPlayers_->uids.end());
    }
    std::set<std::string> present;
    // Both ranges must be sorted, which std::set provides. With A ticked, A and B saved from the
    // outage, and A and C present, the result is A; once B is listed again, it is A and B.
    std::set_intersection(selection.begin(), selection.end(), presentUIDs.begin(),
                          presentUIDs.end(), std::inserter(present, present.end()));
    return present;
}

void AppState::checkRecordedMix(std::uint32_t session) {
    // A rebuild that failed after destroying the old device keeps its record on purpose, so
    // that the banner can try again.
    if (!aggregate_ || busy_ || aggregate_->multiOutputDeviceID == destroyedByRebuild_) {
        return;
    }
    // A device that still answers with its UID is alive, and the session is noted as the last one
    // the mix was seen in.
    if (session != 0 &&
        mgr().stringProperty(aggregate_->multiOutputDeviceID, kAudioDevicePropertyDeviceUID)) {
        mixSession_ = session;
        return;
    }
    // Gone in the session it was seen in: somebody else removed it, which switches sharing off.
    // Gone with the session: it died with the server, and comes back with it.
    const bool diedWithServer = session != mixSession_;
    // Copied because the next line clears the original, and the copy may become lostMix.
    const auto mix = *aggregate_;
    assign(aggregate_, std::nullopt, Field::aggregate);
    assign(disconnectEvent_, std::nullopt, Field::disconnectEvent);
    if (leftMember_) {
        assign(leftMember_, std::nullopt, Field::leftMember);
    }
    if (diedWithServer && serverReturn_) {
        serverReturn_->lostMix = mix;
    } else {
        dropMixRecordIfUndone(true);
    }
    services_.notificationCenter.post(echomeshStateChanged);
}

void AppState::checkForDisconnect(const std::vector<AudioDevice>& previousDevices,
                                  const std::set<std::string>& presentUIDs) {
    if (!aggregate_) {
        return;
    }
    const auto& members = aggregate_->deviceUIDs;
    const auto missing = std::find_if(members.begin(), members.end(),
                                      [&](const auto& uid) { return !presentUIDs.contains(uid); });
    // One event at a time: the first missing member in the mix's order is reported, and while that
    // event stands no other is. With members A, B and C and only A present, the event names B.
    if (missing == members.end() || disconnectEvent_) {
        return;
    }
    const auto* known = firstWithUID(previousDevices, *missing);
    const auto name = known != nullptr ? known->name : *missing;
    const DisconnectEvent event{*missing, name};
    assign(disconnectEvent_, event, Field::disconnectEvent);
    // The mix goes on by itself only if the user asked for it, no other switch is running, and
    // enough members remain to make a mix. Otherwise the event stays for the user to act on.
    const bool playsOn =
        keepPlaying_ && !busy_ && remainsAMix(remainingMemberUIDs(*aggregate_, event));
    sendDisconnectNotification(name, playsOn);
    if (playsOn) {
        // Remembered before the rebuild takes the member out, so that addLeftMemberBack knows
        // which one to return.
        assign(leftMember_, event, Field::leftMember);
        rebuildWithoutDisconnected();
    }
}

void AppState::sendDisconnectNotification(const std::string& deviceName, bool playsOn) {
    services_.notifier.post(SystemNotification{
        translated("Notifications", "Echomesh \u2014 Device Disconnected"),
        filledIn(
            playsOn ? translated("Notifications", "\"%1\" left the mix; the other outputs play on.")
                    : translated("Notifications",
                                 "\"%1\" left the mix. Open Echomesh to rebuild or reset."),
            {isolatedLine(deviceName)}),
        true,
        "disconnect-" + deviceName,
    });
}

// The battery service's level takes precedence over the one the sound server gave; where the
// service knows none, or the device has no Bluetooth address, the device keeps what it had.
std::vector<AudioDevice> AppState::withBatteries(std::vector<AudioDevice> devices) const {
    if (services_.batteries == nullptr) {
        return devices;
    }
    for (auto& device : devices) {
        if (device.bluetoothAddress.empty()) {
            continue;
        }
        if (const auto level = services_.batteries->level(device.bluetoothAddress)) {
            device.batteryLevel = level;
        }
    }
    return devices;
}

void AppState::updateBatteries() {
    auto devices = devices_;
    for (auto& device : devices) {
        // Read afresh: where the system's level went, the sound server's may stand.
        if (!device.bluetoothAddress.empty()) {
            device.batteryLevel = mgr().batteryLevel(device.id);
        }
    }
    devices = withBatteries(std::move(devices));
    // The two lists have the same length, since one began as a copy of the other, so giving only
    // the start of the second is enough. Unchanged levels cause no assignment.
    const bool changed = !std::equal(devices.begin(), devices.end(), devices_.begin(),
                                     [](const AudioDevice& lhs, const AudioDevice& rhs) {
                                         return lhs.batteryLevel == rhs.batteryLevel;
                                     });
    if (changed) {
        assign(devices_, std::move(devices), Field::devices);
        noticeLowBatteries();
    }
}

// Tells of each output once per connection: its UID stays in toldLowBattery_ while it is listed,
// even if the level rises and falls again.
void AppState::noticeLowBatteries() {
    std::set<std::string> connected;
    for (const auto& device : devices_) {
        connected.insert(device.uid);
        const auto level = device.batteryLevel;
        // Written as a negated "less than" so that a level that is not a number is skipped too.
        if (!level || !(*level < lowBatteryLevel) || toldLowBattery_.contains(device.uid)) {
            continue;
        }
        toldLowBattery_.insert(device.uid);
        services_.notifier.post(SystemNotification{
            translated("Notifications", "Echomesh \u2014 Battery Low"),
            filledIn(
                translated("Notifications", "\"%1\" has %2% of its battery left."),
                {isolatedLine(device.name), std::to_string(static_cast<int>(std::trunc(*level)))}),
            false,
            "battery-" + device.uid,
        });
    }
    // A headset that went and comes back is a new connection.
    std::erase_if(toldLowBattery_,
                  [&connected](const std::string& uid) { return !connected.contains(uid); });
}

// checkForDisconnect reads the setting when a member goes missing.
void AppState::setKeepPlaying(bool on) {
    assign(keepPlaying_, on, Field::keepPlaying);
    services_.defaults.setBool(DefaultsKeys::keepPlaying, on);
}

void AppState::dismissLeftMember() {
    assign(leftMember_, std::nullopt, Field::leftMember);
}

// Needs a remembered member that is listed again, a mix to add it to and no switch under way;
// otherwise it ends without changing anything.
Task AppState::addLeftMemberBack() {
    if (!leftMember_ || !aggregate_ || busy_ || !firstWithUID(devices_, leftMember_->deviceUID)) {
        co_return;
    }
    // Copied because leftMember_ can change or be cleared while the switch below is awaited.
    const auto uid = leftMember_->deviceUID;
    auto members = aggregate_->deviceUIDs;
    members.push_back(uid);
    auto selection = selectedUIDs_;
    selection.insert(uid);
    assign(selectedUIDs_, std::move(selection), Field::selectedUIDs);
    persistSelection();
    // Raised before the switch starts, so a second call meanwhile returns at the check above.
    assign(busy_, true, Field::busy);
    assign(errorMessage_, std::nullopt, Field::errorMessage);
    co_await switchMix(std::move(members));
    // The state is looked at afresh after the wait, and the member is forgotten only if the mix
    // now contains it. If the switch failed, leftMember_ stays and the user can try again.
    if (leftMember_ && aggregate_ &&
        std::find(aggregate_->deviceUIDs.begin(), aggregate_->deviceUIDs.end(), uid) !=
            aggregate_->deviceUIDs.end()) {
        assign(leftMember_, std::nullopt, Field::leftMember);
    }
}

} // namespace echomesh
