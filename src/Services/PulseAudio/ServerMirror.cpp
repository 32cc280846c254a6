/*
 * Keeps a copy of the server's devices, cards and default sink, and publishes it as immutable
 * snapshots. Answers and events arrive on the server's thread and change cache_; publish() then
 * swaps in a new snapshot, wakes waiters and tells the listeners what differs from the previous
 * one. Each answer is checked against context_, so one from an earlier connection changes nothing.
 * It also unloads delay stage modules whose combined device is gone, after checking that this
 * program loaded them.
 */
#include "Services/PulseAudio/ServerMirror.h"

#include "Services/PulseAudio/PulseTranslation.h"

#include <map>
#include <utility>

namespace echomesh {

std::shared_ptr<const SoundServerSnapshot> ServerMirror::snapshot() const {
    // The mutex guards only the pointer. A reader keeps the snapshot it got, unchanged, while
    // newer ones are published.
    const std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

bool ServerMirror::waitUntilConnected(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(snapshotMutex_);
    // Returns at once if already connected; otherwise the result is the state when the wait ends,
    // so a timeout gives false.
    return connectedChanged_.wait_for(lock, timeout, [this] { return snapshot_->connected; });
}

AudioObjectID ServerMirror::mergeCreated(CachedDevice sink) {
    const auto id = cache_.mergeCreated(std::move(sink));
    // Published before the id is returned, so the caller's next snapshot already includes the
    // merge.
    publish();
    return id;
}

void ServerMirror::mergeVolume(AudioObjectID id, std::vector<std::uint32_t> volume) {
    cache_.mergeVolume(id, std::move(volume));
    publish();
}

void ServerMirror::mergeMute(AudioObjectID id, bool muted) {
    cache_.mergeMute(id, muted);
    publish();
}

void ServerMirror::mergeDefaultSink(std::string name) {
    if (cache_.setDefaultSinkName(std::move(name))) {
        publish();
    }
}

void ServerMirror::mergeDestroyed(AudioObjectID id) {
    cache_.mergeDestroyed(id);
    publish();
}

void ServerMirror::volumeWriteAnswered(pa_context* context, AudioObjectID id,
                                       std::uint32_t sinkIndex, bool refused) {
    // After a reconnection the id and index belong to the old connection, and after a loss
    // context_ is null; either way the answer is dropped.
    if (context != context_) {
        return;
    }
    cache_.volumeWriteAnswered(id);
    // The cache still shows the level that was refused. Reading the sink again brings the server's
    // own level back through onSinkInfo and learn().
    if (refused) {
        dropOperationReference(
            pa_context_get_sink_info_by_index(context, sinkIndex, &ServerMirror::onSinkInfo, this));
    }
}

void ServerMirror::connected(pa_context* context) {
    context_ = context;
    const auto mask = static_cast<pa_subscription_mask_t>(
        PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER |
        PA_SUBSCRIPTION_MASK_CARD);
    // Subscribed before the lists are asked for, so a change made while they are being read still
    // arrives as an event.
    dropOperationReference(pa_context_subscribe(context, mask, nullptr, nullptr));
    // One for each question below: server, sinks, sources and cards. listDone() counts them down.
    pendingLists_ = 4;
    dropOperationReference(pa_context_get_server_info(context, &ServerMirror::onServerInfo, this));
    dropOperationReference(pa_context_get_sink_info_list(context, &ServerMirror::onSinkInfo, this));
    dropOperationReference(
        pa_context_get_source_info_list(context, &ServerMirror::onSourceInfo, this));
    dropOperationReference(pa_context_get_card_info_list(context, &ServerMirror::onCardInfo, this));
}

void ServerMirror::lost() {
    // Answers still to come from the old context now fail the comparison in every callback.
    context_ = nullptr;
    session_ = 0;
    pendingLists_ = 0;
    // The next server numbers its modules anew.
    stageModules_.clear();
    stageModulesToUnload_.clear();
    cache_.clear();
    publish();
}

void ServerMirror::event(pa_context* context, pa_subscription_event_type_t type,
                         std::uint32_t index) {
    if (context != context_) {
        return;
    }
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
    switch (facility) {
    case PA_SUBSCRIPTION_EVENT_SINK:
    case PA_SUBSCRIPTION_EVENT_SOURCE: {
        const bool isSink = facility == PA_SUBSCRIPTION_EVENT_SINK;
        if (removed) {
            // Monitor sources are not put in the cache, so their removal has nothing to erase and
            // publishes nothing.
            if (cache_.erase(isSink, index)) {
                publish();
                if (isSink) {
                    // The sink that went may have been the combined device some delay stages
                    // served.
                    unloadOrphanedDelayStages(context);
                }
            }
        } else if (isSink) {
            // New and changed sinks are handled alike: the whole sink is read again, and publish()
            // works out what differs.
            dropOperationReference(
                pa_context_get_sink_info_by_index(context, index, &ServerMirror::onSinkInfo, this));
        } else {
            dropOperationReference(pa_context_get_source_info_by_index(
                context, index, &ServerMirror::onSourceInfo, this));
        }
        break;
    }
    case PA_SUBSCRIPTION_EVENT_SERVER:
        dropOperationReference(
            pa_context_get_server_info(context, &ServerMirror::onServerInfo, this));
        break;
    case PA_SUBSCRIPTION_EVENT_CARD:
        if (removed) {
            cache_.eraseCard(index);
            publish();
        } else {
            dropOperationReference(
                pa_context_get_card_info_by_index(context, index, &ServerMirror::onCardInfo, this));
        }
        break;
    default:
        break;
    }
}

void ServerMirror::answersAgain() {
    // Nothing in the cache changed, so there is no difference to publish; the device list is
    // announced directly to make listeners read again. With no session there is nothing to read.
    if (session_ != 0) {
        listeners_.notify(kAudioObjectSystemObject, kAudioHardwareDevicesAddress);
    }
}

void ServerMirror::learn(CachedDevice device) {
    // The first sighting of a marked device asks who loaded its module, without unloading it. The
    // answer is kept in stageModules_, so a later orphan can be unloaded without asking first.
    if (!device.stageOf.empty() && device.ownerModule != PA_INVALID_INDEX &&
        !stageModules_.contains(device.ownerModule)) {
        checkDelayStageModule(context_, device.ownerModule, false);
    }
    cache_.upsert(std::move(device));
    publish();
}

void ServerMirror::listDone() {
    // The end of a single question asked after an event also comes here; with the count already at
    // 0 it is ignored.
    if (pendingLists_ == 0 || --pendingLists_ > 0) {
        return;
    }
    // lastSession_ survives a loss while session_ goes to 0, so every connection gets a new
    // number: after session 3 come 0 and then 4.
    session_ = ++lastSession_;
    unloadOrphanedDelayStages(context_);
    publish();
}

void ServerMirror::makingCombined(const std::string& name) {
    // Stages can exist before the combined device they belong to. While its name is in making_,
    // they are not treated as orphans, so each call needs its madeCombined().
    const std::lock_guard lock(makingMutex_);
    making_.insert(name);
}

void ServerMirror::madeCombined(const std::string& name) {
    // This only lifts the protection. If the combined device never came, its stages are found at
    // the next sink removal or the next session.
    const std::lock_guard lock(makingMutex_);
    making_.erase(name);
}

void ServerMirror::unloadOrphanedDelayStages(pa_context* context) {
    std::set<std::string, std::less<>> making;
    {
        // Copied so that the lock is not held while the cache is searched and the server is asked.
        const std::lock_guard lock(makingMutex_);
        making = making_;
    }
    for (const auto module : cache_.orphanedDelayStageModules(making)) {
        if (module == PA_INVALID_INDEX) {
            continue;
        }
        // There are three cases: a module not checked yet is asked about and unloaded if the
        // answer says it is ours, one known as ours is unloaded now, and one known as foreign is
        // left alone.
        const auto known = stageModules_.find(module);
        if (known == stageModules_.end()) {
            checkDelayStageModule(context, module, true);
        } else if (known->second) {
            stageModules_.erase(known);
            dropOperationReference(pa_context_unload_module(context, module, nullptr, nullptr));
        }
    }
}

void ServerMirror::checkDelayStageModule(pa_context* context, std::uint32_t module, bool unload) {
    // The callback receives only `this`, so the wish to unload is kept by module index until the
    // answer comes.
    if (unload) {
        stageModulesToUnload_.insert(module);
    }
    dropOperationReference(
        pa_context_get_module_info(context, module, &ServerMirror::onStageModuleInfo, this));
}

void ServerMirror::onStageModuleInfo(pa_context* context, const pa_module_info* info, int,
                                     void* userdata) {
    auto& self = *static_cast<ServerMirror*>(userdata);
    if (context != self.context_ || info == nullptr) {
        return;
    }
    // Erasing both reads the wish and clears it, so one request leads to at most one unload.
    const bool unload = self.stageModulesToUnload_.erase(info->index) > 0;
    // A sink with our mark is a stage of ours only when we loaded its module.
    const bool ours =
        info->name != nullptr &&
        isOurDelayStageModule(info->name, info->argument != nullptr ? info->argument : "");
    if (ours && unload) {
        self.stageModules_.erase(info->index);
        dropOperationReference(pa_context_unload_module(context, info->index, nullptr, nullptr));
    } else {
        // A foreign module is remembered as false, which keeps it loaded and spares learn() from
        // asking again.
        self.stageModules_[info->index] = ours;
    }
}

void ServerMirror::publish() {
    auto next = cache_.snapshot(session_);
    std::shared_ptr<const SoundServerSnapshot> previous;
    {
        const std::lock_guard lock(snapshotMutex_);
        // Only the swap is under the mutex. The comparison and the listeners run after it is
        // released, so a listener can call snapshot() without deadlock.
        previous = std::exchange(snapshot_, next);
    }
    connectedChanged_.notify_all();
    // While a connection's first lists are read, nothing is told: the new session says it all.
    if (previous->connected || next->connected) {
        // A loss passes the test as well, since the previous snapshot was connected; repeated
        // failures to reconnect do not and stay silent.
        report(changesBetween(*previous, *next));
    }
}

void ServerMirror::report(const SoundServerChanges& changes) {
    // The new snapshot is already in place, so whatever a listener reads in response is the new
    // state.
    for (const auto id : changes.removed) {
        listeners_.notifyRemoved(id);
    }
    for (const auto& [id, address] : changes.properties) {
        listeners_.notify(id, address);
    }
    if (changes.session) {
        listeners_.notify(kAudioObjectSystemObject, kAudioHardwareServerSessionAddress);
    }
    if (changes.deviceList) {
        listeners_.notify(kAudioObjectSystemObject, kAudioHardwareDevicesAddress);
    }
    if (changes.defaultOutput) {
        listeners_.notify(kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress);
    }
}

// A missing info means the list ended, or that the object vanished between the event and the
// question.
void ServerMirror::onSinkInfo(pa_context* context, const pa_sink_info* info, int, void* userdata) {
    auto* self = static_cast<ServerMirror*>(userdata);
    if (context != self->context_) {
        return;
    }
    if (info != nullptr) {
        self->learn(cachedDevice(*info));
    } else {
        self->listDone();
    }
}

void ServerMirror::onSourceInfo(pa_context* context, const pa_source_info* info, int,
                                void* userdata) {
    auto* self = static_cast<ServerMirror*>(userdata);
    if (context != self->context_) {
        return;
    }
    if (info == nullptr) {
        self->listDone();
    } else if (info->monitor_of_sink == PA_INVALID_INDEX) {
        // A source with a valid monitor_of_sink only echoes a sink's output, so it is not learned
        // as an input device.
        self->learn(cachedDevice(*info));
    }
}

void ServerMirror::onServerInfo(pa_context* context, const pa_server_info* info, void* userdata) {
    auto* self = static_cast<ServerMirror*>(userdata);
    if (context != self->context_) {
        return;
    }
    // The identity alone does not publish; it shows with the next snapshot.
    if (info != nullptr) {
        self->cache_.setIdentity(SoundServerIdentity::fromServerInfo(
            info->server_name != nullptr ? info->server_name : "",
            info->server_version != nullptr ? info->server_version : ""));
    }
    if (info != nullptr && self->cache_.setDefaultSinkName(
                               info->default_sink_name != nullptr ? info->default_sink_name : "")) {
        self->publish();
    }
    // Server info comes in one call with no end marker, so the count goes down here even when the
    // question failed.
    self->listDone();
}

void ServerMirror::onCardInfo(pa_context* context, const pa_card_info* info, int, void* userdata) {
    auto* self = static_cast<ServerMirror*>(userdata);
    if (context != self->context_) {
        return;
    }
    if (info == nullptr) {
        self->listDone();
        return;
    }
    // Names and offsets are copied, because libpulse's info is valid only during the callback.
    std::map<std::string, std::int64_t> offsets;
    for (std::uint32_t port = 0; port < info->n_ports; ++port) {
        if (info->ports[port] != nullptr && info->ports[port]->name != nullptr) {
            offsets.emplace(info->ports[port]->name, info->ports[port]->latency_offset);
        }
    }
    self->cache_.setCardPorts(info->index, std::move(offsets));
    // PulseAudio writes a headset's level here, and tells of no change: read with every other
    // change of the card.
    const auto properties = propertiesOf(info->proplist);
    const auto battery = properties.find("bluetooth.battery");
    // A card without the property gets no level, so an old reading does not linger after the
    // headset stops reporting.
    self->cache_.setCardBattery(info->index, battery == properties.end()
                                                 ? std::nullopt
                                                 : batteryFromCardProperty(battery->second));
    // Published for every card answer; the comparison there decides whether listeners hear of it.
    self->publish();
}

} // namespace echomesh
