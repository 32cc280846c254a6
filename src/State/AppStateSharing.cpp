/*
 * Turns the ticked outputs into one multi-output device that is the default output, and undoes
 * this again. fuse(), rebuildWithoutDisconnected() and restoreMix() make the device through
 * makeDefaultMultiOutput() and then record it in `aggregate_`; reset() and handleTermination()
 * give the old default back and destroy it. A new device sits in `unrecorded_` until then, and the
 * stored mix record names the devices of both, so that the next start can undo what was left. A
 * wait cut short while `tearingDown_` is set ends its operation without another write.
 */
#include "State/AppState.h"
#include "State/DeviceLookup.h"
#include "State/PrimaryDeviceOrder.h"
#include "State/RemainingMembers.h"

#include <algorithm>

namespace echomesh {

// The text is set first, so an observer that sees `busy_` fall finds the reason already there.
void AppState::fail(const std::string& description) {
    assign(errorMessage_, description, Field::errorMessage);
    assign(busy_, false, Field::busy);
}

// The reference arguments must outlive the wait inside, so callers await the Task and keep the
// arguments in their own frames. If `madeDefault` is still empty afterwards, the attempt failed or
// was interrupted; unless the state is going down, fail() has then said why and ended busy.
Task AppState::makeDefaultMultiOutput(const std::vector<std::string>& memberUIDs,
                                      const std::string& masterUID, const SyncOffsets& offsets,
                                      const std::string& previousDefaultUID, bool heldDefault,
                                      std::optional<AudioObjectID>& madeDefault) {
    writeMixRecord(previousDefaultUID, heldDefault);
    AudioObjectID device = kAudioObjectUnknown;
    lastMakeError_.reset();
    try {
        device = mgr().createMultiOutputDevice(memberUIDs, masterUID, offsets);
    } catch (const AudioManagerError& error) {
        lastMakeError_ = error;
        fail(error.errorDescription());
        // Nothing new was made, but the record goes only when no other mix is left: with an old
        // one still in `aggregate_` it stays, as it is needed to undo that one.
        dropMixRecordIfUndone(true);
        co_return;
    }
    // Until it is recorded, termination must still find it.
    unrecorded_.push_back(device);
    applyMixVolume(device);
    // For fuse() with the old default S and the new device M, the record holds S, no device and
    // false before the creation, S, M and false here, and S, M and true once M is the default.
    // When switchMix() replaces a mix O, it holds O and true from the start, and both M and O from
    // here on.
    writeMixRecord(previousDefaultUID, heldDefault);

    // An interrupted attempt leaves the device in `unrecorded_`, where handleTermination() still
    // finds it.
    if (co_await waiter_.wait(fuseWait) == WaitResult::interrupted) {
        if (!tearingDown_) {
            fail(std::string(interruptionDescription));
        }
        co_return;
    }

    try {
        mgr().setDefaultOutputDevice(device);
    } catch (const AudioManagerError& error) {
        lastMakeError_ = error;
        fail(error.errorDescription());
        co_return;
    }
    writeMixRecord(previousDefaultUID, true);
    madeDefault = device;
}

std::optional<AudioObjectID> AppState::originalDefaultDevice(const AggregateState& mix) const {
    // An empty UID means that no default was known before fusing: nothing to give back.
    if (mix.originalDefaultUID.empty()) {
        return std::nullopt;
    }
    // Also empty when the server has no device of that UID now; reset() then goes straight on to
    // removing the mix.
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
    // Taken before the mix exists, since recordSharing() sets `defaultDeviceUID_` to the mix
    // itself. No known default becomes an empty UID below, which originalDefaultDevice() reads as
    // nothing to give back.
    const auto previousDefault = defaultDeviceUID_;

    const auto offsets = syncOffsetsOf(memberUIDs);
    std::optional<AudioObjectID> device;
    co_await makeDefaultMultiOutput(memberUIDs, primary.uid, offsets, previousDefault.value_or(""),
                                    false, device);
    if (tearingDown_ || !device) {
        co_return;
    }
    recordSharing(AggregateState{memberUIDs, primary.uid, primary.nominalSampleRate,
                                 previousDefault.value_or(""), *device, offsets});
}

void AppState::recordSharing(AggregateState mix) {
    const auto device = mix.multiOutputDeviceID;
    // Must come before `aggregate_` names the device, or an observer told by that assignment would
    // get it twice from ownedMultiOutputDevices().
    forgetUnrecorded(device);
    if (serverReturn_) {
        serverReturn_->lostMix.reset(); // a new mix replaces one that died with the server
    }
    assign(aggregate_, std::move(mix), Field::aggregate);
    mixSession_ = mgr().serverSession();
    assign(defaultDeviceUID_, mgr().stringProperty(device, kAudioDevicePropertyDeviceUID),
           Field::defaultDeviceUID);
    loadVolumesIntoDevices();
    services_.notificationCenter.post(echomeshStateChanged);
    assign(busy_, false, Field::busy);
    // Comes after `busy_` has fallen, because offsets edited while the mix was being made are held
    // until nothing else runs.
    applySyncOffsetsWhenFree();
}

void AppState::forgetUnrecorded(AudioObjectID device) {
    std::erase(unrecorded_, device);
}

bool AppState::alreadyGone(const AudioManagerError& error) {
    return error.status() == kAudioHardwareBadObjectError;
}

bool AppState::notAnswered(const AudioManagerError& error) {
    return error.status() == kAudioHardwareNotRunningError;
}

void AppState::awaitServerToFinishSwitchOff() {
    // The mix may still be there: sharing is not said to be off until it is gone.
    switchOffPending_ = true;
    assign(errorMessage_, translated("AppState", notAnsweringDescription), Field::errorMessage);
    assign(busy_, false, Field::busy);
}

// A session of 0 holds the retry back. If reset() gets no answer once more, `switchOffPending_` is
// still set and a later call tries again.
void AppState::finishSwitchOffIfDue() {
    if (!switchOffPending_ || busy_ || mgr().serverSession() == 0) {
        return;
    }
    if (!aggregate_) {
        // The mix went meanwhile (the server carried out what it had been sent).
        switchOffPending_ = false;
        assign(errorMessage_, std::nullopt, Field::errorMessage);
        return;
    }
    reset();
}

// A server that does not answer leaves the mix in place and the switch-off pending. Any other
// failure still ends sharing for the user, with the error shown and the record kept: a refused
// default, for example, sets `destroy` to false, so dropMixRecordIfUndone() is given false.
Task AppState::reset() {
    if (!aggregate_) {
        co_return;
    }
    const auto mix = *aggregate_;
    assign(busy_, true, Field::busy);
    assign(errorMessage_, std::nullopt, Field::errorMessage);

    bool destroy = true;
    bool undone = true;
    if (const auto original = originalDefaultDevice(mix)) {
        try {
            mgr().setDefaultOutputDevice(*original);
        } catch (const AudioManagerError& error) {
            if (notAnswered(error)) {
                awaitServerToFinishSwitchOff();
                co_return;
            }
            assign(errorMessage_, error.errorDescription(), Field::errorMessage);
            // The mix may still be the default output, so it is not taken away from under the
            // streams playing on it.
            destroy = false;
        }
    }
    if (destroy && co_await waiter_.wait(resetWait) == WaitResult::interrupted) {
        if (tearingDown_) {
            co_return;
        }
        assign(errorMessage_, std::string(interruptionDescription), Field::errorMessage);
        destroy = false;
    }
    if (destroy) {
        try {
            mgr().destroyMultiOutputDevice(mix.multiOutputDeviceID);
        } catch (const AudioManagerError& error) {
            if (notAnswered(error)) {
                awaitServerToFinishSwitchOff();
                co_return;
            }
            if (!alreadyGone(error)) {
                assign(errorMessage_, error.errorDescription(), Field::errorMessage);
                undone = false;
            }
        }
    }

    switchOffPending_ = false;
    // Cleared before the record is looked at, since dropMixRecordIfUndone() keeps the record while
    // `aggregate_` is set.
    assign(aggregate_, std::nullopt, Field::aggregate);
    // What could not be undone stays recorded, for the next start to finish.
    dropMixRecordIfUndone(destroy && undone);
    assign(disconnectEvent_, std::nullopt, Field::disconnectEvent);
    if (leftMember_) {
        assign(leftMember_, std::nullopt, Field::leftMember);
    }
    assign(selectedUIDs_, std::set<std::string>{}, Field::selectedUIDs);
    if (serverReturn_) {
        serverReturn_->selection.clear(); // cleared by the user: nothing to bring back
    }
    awaitedPlayers_.reset();
    persistSelection();
    refresh();
    services_.notificationCenter.post(echomeshStateChanged);
    assign(busy_, false, Field::busy);
}

// Unlike switchMix(), this destroys the old mix before the new one is made. Once past the
// hand-over to reset(), it changes `aggregate_` and `disconnectEvent_` only on success, so a
// rebuild that failed halfway can be asked for again; the old device is then already gone, which
// is accepted below.
Task AppState::rebuildWithoutDisconnected() {
    if (!aggregate_ || !disconnectEvent_) {
        co_return;
    }
    const auto mix = *aggregate_;
    const auto remainingUIDs = remainingMemberUIDs(mix, *disconnectEvent_);

    const auto primary = primaryDevice(listedAmong(devices_, remainingUIDs));

    // With fewer than two members left, or none of them connected to be the clock, there is
    // no mix to rebuild: sharing ends as if switched off.
    if (!remainsAMix(remainingUIDs) || !primary) {
        co_await reset();
        co_return;
    }

    assign(busy_, true, Field::busy);
    assign(errorMessage_, std::nullopt, Field::errorMessage);

    try {
        mgr().destroyMultiOutputDevice(mix.multiOutputDeviceID);
    } catch (const AudioManagerError& error) {
        if (!alreadyGone(error)) {
            fail(error.errorDescription());
            co_return;
        }
    }
    // `aggregate_` goes on naming this device until the new mix is recorded, so its ID is kept as
    // one destroyed on purpose.
    destroyedByRebuild_ = mix.multiOutputDeviceID;

    if (co_await waiter_.wait(rebuildWait) == WaitResult::interrupted) {
        if (!tearingDown_) {
            fail(std::string(interruptionDescription));
        }
        co_return;
    }

    // Read after the wait, so that edits made during it are in the new mix. Those made during the
    // next wait are left to applySyncOffsetsWhenFree() at the end.
    const auto offsets = syncOffsetsOf(remainingUIDs);
    std::optional<AudioObjectID> device;
    co_await makeDefaultMultiOutput(remainingUIDs, primary->uid, offsets, mix.originalDefaultUID,
                                    true, device);
    if (tearingDown_ || !device) {
        co_return;
    }

    forgetUnrecorded(*device);
    assign(aggregate_,
           AggregateState{remainingUIDs, primary->uid, primary->nominalSampleRate,
                          mix.originalDefaultUID, *device, offsets},
           Field::aggregate);
    mixSession_ = mgr().serverSession();
    assign(disconnectEvent_, std::nullopt, Field::disconnectEvent);
    assign(busy_, false, Field::busy);
    applySyncOffsetsWhenFree();
}

void AppState::handleTermination() {
    // The process is ending and there is nobody left to tell of a failure; what could not be
    // undone stays in the record for the next start.
    bool undone = true;
    for (const auto device : std::exchange(unrecorded_, {})) {
        try {
            mgr().destroyMultiOutputDevice(device);
        } catch (const AudioManagerError& error) {
            // One real failure sticks: `undone` stays false even if a later device proves to be
            // already gone.
            undone = undone && alreadyGone(error);
        }
    }
    if (aggregate_) {
        try {
            if (const auto original = originalDefaultDevice(*aggregate_)) {
                mgr().setDefaultOutputDevice(*original);
            }
        } catch (const AudioManagerError&) {
            undone = false;
        }
        // Tried even when the default could not be given back, unlike in reset().
        try {
            mgr().destroyMultiOutputDevice(aggregate_->multiOutputDeviceID);
        } catch (const AudioManagerError& error) {
            undone = undone && alreadyGone(error);
        }
    }
    // dropMixRecordIfUndone() would not clear the record here, because `aggregate_` is still set.
    if (undone && recordedDevicesGone()) {
        services_.mixRecords.clear();
    }
}

void AppState::writeMixRecord(const std::string& previousDefaultUID, bool heldDefault) {
    MixRecord record{previousDefaultUID, {}, heldDefault};
    for (const auto device : ownedMultiOutputDevices()) {
        // A device whose UID cannot be read is left out, as the UID is what recordedDevicesGone()
        // looks it up by.
        if (auto uid = mgr().stringProperty(device, kAudioDevicePropertyDeviceUID)) {
            record.deviceUIDs.push_back(std::move(*uid));
        }
    }
    services_.mixRecords.save(record);
}

void AppState::dropMixRecordIfUndone(bool undone) {
    // The caller speaks only for its own step: a device left in `unrecorded_` by an earlier
    // attempt still keeps the record.
    if (undone && !aggregate_ && unrecorded_.empty() && recordedDevicesGone()) {
        services_.mixRecords.clear();
    }
}

bool AppState::recordedDevicesGone() const {
    const auto record = services_.mixRecords.load();
    return !record || std::none_of(record->deviceUIDs.begin(), record->deviceUIDs.end(),
                                   [this](const std::string& uid) {
                                       return mgr().deviceIDForUID(uid).has_value();
                                   });
}

std::vector<AudioObjectID> AppState::ownedMultiOutputDevices() const {
    auto owned = unrecorded_;
    if (aggregate_) {
        owned.push_back(aggregate_->multiOutputDeviceID);
    }
    return owned;
}

void AppState::restoreLostMixIfDue() {
    if (!serverReturn_ || busy_) {
        return;
    }
    if (services_.mainLoop.now() >= serverReturn_->deadline) {
        // Not enough of it came back in time: sharing has ended, and the default output goes
        // back to where it was before, as it would at a reset.
        const auto lost = std::exchange(serverReturn_, std::nullopt)->lostMix;
        if (const auto original = lost ? originalDefaultDevice(*lost) : std::nullopt) {
            try {
                mgr().setDefaultOutputDevice(*original);
            } catch (const AudioManagerError&) {
                // The server chose a default of its own; that is where the sound goes.
            }
        }
        // The mix died with the server: nothing of it is left to undo.
        dropMixRecordIfUndone(true);
        return;
    }
    if (!serverReturn_->lostMix) {
        return;
    }
    // Refers into `serverReturn_`, so it must not be used once std::exchange() below has emptied
    // `lostMix`.
    const auto& lost = *serverReturn_->lostMix;
    // Only our connection was lost, not the server: the mix is still there.
    if (mgr().stringProperty(lost.multiOutputDeviceID, kAudioDevicePropertyDeviceUID)) {
        assign(aggregate_, *std::exchange(serverReturn_->lostMix, std::nullopt), Field::aggregate);
        mixSession_ = session_;
        services_.notificationCenter.post(echomeshStateChanged);
        return;
    }
    std::vector<std::string> back;
    std::copy_if(lost.deviceUIDs.begin(), lost.deviceUIDs.end(), std::back_inserter(back),
                 [this](const std::string& uid) { return firstWithUID(devices_, uid) != nullptr; });
    // Of the lost members A, B and C, A and B are enough: the mix is made at once, without waiting
    // for C. `lostMix` is taken out before restoreMix() runs, so a later call does not start a
    // second one.
    if (remainsAMix(back)) {
        restoreMix(*std::exchange(serverReturn_->lostMix, std::nullopt), std::move(back));
    }
}

// At least one of `memberUIDs` must be listed, to be the primary device. The arguments are taken
// by value because restoreLostMixIfDue() does not await the Task, and they are needed after the
// wait.
Task AppState::restoreMix(AggregateState lost, std::vector<std::string> memberUIDs) {
    const auto primary = *primaryDevice(listedAmong(devices_, memberUIDs));
    assign(busy_, true, Field::busy);
    assign(errorMessage_, std::nullopt, Field::errorMessage);

    const auto offsets = syncOffsetsOf(memberUIDs);
    std::optional<AudioObjectID> device;
    co_await makeDefaultMultiOutput(memberUIDs, primary.uid, offsets, lost.originalDefaultUID, true,
                                    device);
    if (tearingDown_ || !device) {
        co_return;
    }
    recordSharing(AggregateState{std::move(memberUIDs), primary.uid, primary.nominalSampleRate,
                                 lost.originalDefaultUID, *device, offsets});
}

} // namespace echomesh
