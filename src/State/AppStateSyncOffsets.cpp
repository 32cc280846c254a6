#include "Runtime/Translation.h"
#include "State/AppState.h"

#include <utility>

namespace echomesh {

void AppState::setSyncOffset(const std::string& uid, double milliseconds) {
    setSyncOffsets({{uid, syncOffsetFrom(milliseconds)}});
}

void AppState::setSyncOffsets(const SyncOffsets& changes) {
    auto offsets = syncOffsets_;
    for (const auto& [uid, milliseconds] : changes) {
        if (const auto offset = syncOffsetFrom(milliseconds); offset == 0) {
            offsets.erase(uid);
        } else {
            offsets[uid] = offset;
        }
    }
    if (offsets == syncOffsets_) {
        // Asked again for what the mix does not play with yet: ask the server again, now.
        syncOffsetsUnanswered_ = false;
        applySyncOffsetsWhenFree();
        return;
    }
    assign(syncOffsets_, std::move(offsets), Field::syncOffsets);
    services_.defaults.setIntegerDictionary(DefaultsKeys::syncOffsets, syncOffsets_);
    applySyncOffsetsWhenFree();
}

Task AppState::applySyncOffsets() {
    syncOffsetsWaiting_ = false;
    if (!aggregate_ || busy_ || switchOffPending_ || disconnectEvent_) {
        co_return;
    }
    const auto mix = *aggregate_;
    const auto offsets = syncOffsetsOf(mix.deviceUIDs);
    if (offsets == mix.syncOffsetsMs) {
        co_return;
    }
    assign(busy_, true, Field::busy);
    assign(errorMessage_, std::nullopt, Field::errorMessage);

    // The new mix takes the sound over before the old one goes: one move of the streams, and
    // the old mix plays on where the new one cannot be made.
    std::optional<AudioObjectID> device;
    co_await makeDefaultMultiOutput(mix.deviceUIDs, mix.primaryUID, offsets, mix.originalDefaultUID,
                                    true, device);
    if (tearingDown_ || !device) {
        // The old mix plays on; the offsets stay pending, and are asked for again once the
        // server answers.
        syncOffsetsUnanswered_ = lastMakeError_ && notAnswered(*lastMakeError_);
        if (!tearingDown_ && lastMakeError_) {
            assign(errorMessage_,
                   syncOffsetsUnanswered_
                       ? translated("AppState", offsetUnansweredDescription)
                       : filledIn(translated("AppState", offsetFailedDescription),
                                  {lastMakeError_->reason()}),
                   Field::errorMessage);
        }
        co_return;
    }
    takeOverMix(mix, AggregateState{mix.deviceUIDs, mix.primaryUID, mix.sampleRate,
                                    mix.originalDefaultUID, *device, offsets});
}

void AppState::takeOverMix(const AggregateState& old, AggregateState made) {
    forgetUnrecorded(made.multiOutputDeviceID);
    assign(aggregate_, std::move(made), Field::aggregate);
    if (disconnectEvent_) { // a member lost from the old mix is no member of the new one
        assign(disconnectEvent_, std::nullopt, Field::disconnectEvent);
    }
    mixSession_ = mgr().serverSession();
    try {
        mgr().destroyMultiOutputDevice(old.multiOutputDeviceID);
    } catch (const AudioManagerError& error) {
        if (!alreadyGone(error)) {
            // Nobody owns it now: the next look at the device list removes it.
            assign(errorMessage_, error.errorDescription(), Field::errorMessage);
        }
    }
    writeMixRecord(old.originalDefaultUID, true);
    services_.notificationCenter.post(echomeshStateChanged);
    assign(busy_, false, Field::busy);
    applySyncOffsetsWhenFree();
}

SyncOffsets AppState::syncOffsetsOf(const std::vector<std::string>& memberUIDs) const {
    SyncOffsets offsets;
    for (const auto& uid : memberUIDs) {
        if (const auto found = syncOffsets_.find(uid); found != syncOffsets_.end()) {
            offsets.insert(*found);
        }
    }
    return offsets;
}

SyncOffsets AppState::pendingSyncOffsets() const {
    SyncOffsets pending;
    if (!aggregate_) {
        return pending;
    }
    const auto wanted = syncOffsetsOf(aggregate_->deviceUIDs);
    const auto offsetIn = [](const SyncOffsets& offsets, const std::string& uid) {
        const auto found = offsets.find(uid);
        return found == offsets.end() ? 0U : found->second;
    };
    for (const auto& uid : aggregate_->deviceUIDs) {
        if (const auto offset = offsetIn(wanted, uid);
            offset != offsetIn(aggregate_->syncOffsetsMs, uid)) {
            pending.emplace(uid, offset);
        }
    }
    return pending;
}

void AppState::retryUnansweredSyncOffsets() {
    if (syncOffsetsUnanswered_ && !busy_ && mgr().serverSession() != 0) {
        syncOffsetsUnanswered_ = false;
        applySyncOffsetsWhenFree();
    }
}

void AppState::applySyncOffsetsWhenFree() {
    if (!aggregate_ || syncOffsetsOf(aggregate_->deviceUIDs) == aggregate_->syncOffsetsMs) {
        return;
    }
    if (!busy_) {
        applySyncOffsets();
        return;
    }
    if (std::exchange(syncOffsetsWaiting_, true)) {
        return;
    }
    services_.mainLoop.postAfter(syncOffsetRetry, [weak = std::weak_ptr(lifetime_)] {
        if (const auto self = weak.lock()) {
            (*self)->syncOffsetsWaiting_ = false;
            (*self)->applySyncOffsetsWhenFree();
        }
    });
}

} // namespace echomesh
