/*
 * Answers CoreAudio-style property calls from a cached picture of a PulseAudio server and turns
 * writes into server operations. A threaded mainloop owns the connection: its callbacks fill the
 * cache, publish an immutable snapshot after a change and post listener blocks to their queues.
 * Reads use the latest snapshot and do not wait for the server. Writes go through a bounded wait
 * for the answer, and once the server agrees the cache is changed at once, so that the next read
 * does not depend on the event that follows. The cache and the connection state are touched under
 * the mainloop's lock, while snapshots and registrations have a mutex each.
 */
#include "Services/PulseAudioHardware.h"

#include "Services/SoundServerCache.h"
#include "Services/SoundServerDevice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <pulse/pulseaudio.h>
#include <utility>

namespace echomesh {

namespace {

// Owners of libpulse's reference-counted objects.
struct ProplistFree {
    void operator()(pa_proplist* proplist) const { pa_proplist_free(proplist); }
};
using Proplist = std::unique_ptr<pa_proplist, ProplistFree>;

struct OperationUnref {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
using Operation = std::unique_ptr<pa_operation, OperationUnref>;

// Dropping a context silences it first: nothing it still says is listened to.
struct ContextDrop {
    // Disconnecting also cancels the operations still under way, which is how their Holders are
    // freed when no answer comes.
    void operator()(pa_context* context) const {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
using Context = std::unique_ptr<pa_context, ContextDrop>;

// The errors of a lost or unusable connection share the status that `call` gives when the context
// is not ready or the answer is late, so callers see one "not running" for all of these.
OSStatus statusForError(int error) {
    switch (error) {
    case PA_ERR_NOENTITY:
        return kAudioHardwareBadObjectError;
    case PA_ERR_INVALID:
        return kAudio_ParamError;
    case PA_ERR_ACCESS:
    case PA_ERR_MODINITFAILED:
    case PA_ERR_EXIST:
        return kAudioHardwareIllegalOperationError;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_NOTIMPLEMENTED:
        return kAudioHardwareUnsupportedOperationError;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_TIMEOUT:
    case PA_ERR_KILLED:
    case PA_ERR_BADSTATE:
        return kAudioHardwareNotRunningError;
    default:
        return kAudioHardwareUnspecifiedError;
    }
}

SoundServerProperties propertiesOf(const pa_proplist* proplist) {
    SoundServerProperties properties;
    void* state = nullptr;
    while (const char* key = pa_proplist_iterate(proplist, &state)) {
        // pa_proplist_gets gives null for a value that is not text; such an entry is left out.
        if (const char* value = pa_proplist_gets(proplist, key)) {
            properties.emplace(key, value);
        }
    }
    return properties;
}

// A template because pa_sink_info and pa_source_info are separate types that share the field names
// read here. Strings and volumes are copied, since the info is valid only during the callback that
// delivers it.
template <typename Info>
CachedDevice cachedDevice(const Info& info, bool isSink) {
    CachedDevice device;
    device.isSink = isSink;
    device.index = info.index;
    device.name = info.name != nullptr ? info.name : "";
    // Without a description the name is shown, so this is empty only if the description is an
    // empty string or both are missing.
    device.description = info.description != nullptr ? info.description : device.name;
    const std::string port = info.active_port != nullptr && info.active_port->name != nullptr
                                 ? info.active_port->name
                                 : "";
    device.transport = transportFromProperties(propertiesOf(info.proplist), port);
    device.activePort = port;
    device.rate = info.sample_spec.rate;
    // The server's array has a fixed size and only the first `channels` entries count: a stereo
    // device gives two volumes.
    device.volume.assign(info.volume.values, info.volume.values + info.volume.channels);
    device.latencyUsec = info.latency;
    device.ownerModule = info.owner_module;
    device.card = info.card;
    return device;
}

// What a call from the main thread waits for; shared with the server thread, which may
// answer after the caller gave up.
struct Reply {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool succeeded = false;
    int error = 0;
    std::uint32_t index = PA_INVALID_INDEX;
    std::string moduleName;
    // Set by the caller before the question is sent; onSinkOfModule compares each sink's owner
    // with it.
    std::uint32_t wantedModule = PA_INVALID_INDEX;
    std::optional<CachedDevice> device;
};

// The user data of one operation: freed when the operation ends, answered or cancelled.
struct Holder {
    std::shared_ptr<Reply> reply;
};

// Runs after the operation's own callback, so the result fields are filled before `done` wakes the
// caller. The Holder is deleted last, as the notification still goes through it.
void onOperationState(pa_operation* operation, void* userdata) {
    // Only the end of the operation counts, whether it was answered or cancelled.
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        return;
    }
    auto* holder = static_cast<Holder*>(userdata);
    {
        const std::lock_guard lock(holder->reply->mutex);
        holder->reply->done = true;
    }
    holder->reply->finished.notify_all();
    delete holder;
}

Reply& replyOf(void* userdata) {
    return *static_cast<Holder*>(userdata)->reply;
}

void onSuccess(pa_context* context, int success, void* userdata) {
    auto& reply = replyOf(userdata);
    const std::lock_guard lock(reply.mutex);
    reply.succeeded = success != 0;
    reply.error = success != 0 ? 0 : pa_context_errno(context);
}

// For loading a module: the server gives the new module's index, or PA_INVALID_INDEX when it
// failed, and only then does the context's error mean anything here.
void onIndex(pa_context* context, std::uint32_t index, void* userdata) {
    auto& reply = replyOf(userdata);
    const std::lock_guard lock(reply.mutex);
    reply.index = index;
    reply.succeeded = index != PA_INVALID_INDEX;
    reply.error = reply.succeeded ? 0 : pa_context_errno(context);
}

// Called once with the module and once more for the end of the list. A positive `eol` changes
// nothing, so the success noted with the module stands; a negative one brings the error.
void onModuleInfo(pa_context* context, const pa_module_info* info, int eol, void* userdata) {
    auto& reply = replyOf(userdata);
    const std::lock_guard lock(reply.mutex);
    if (info != nullptr) {
        reply.moduleName = info->name != nullptr ? info->name : "";
        reply.succeeded = true;
    } else if (eol < 0) {
        reply.error = pa_context_errno(context);
    }
}

// The first sink of the wanted module is kept and later ones are passed over. When none matches,
// `device` stays empty, and that is what the caller looks at.
void onSinkOfModule(pa_context*, const pa_sink_info* info, int, void* userdata) {
    auto& reply = replyOf(userdata);
    const std::lock_guard lock(reply.mutex);
    if (info != nullptr && info->owner_module == reply.wantedModule && !reply.device) {
        reply.device = cachedDevice(*info, true);
        reply.succeeded = true;
    }
}

// One listener as it was added. The queue is held as a plain pointer, so it must outlive the
// registration and the reports being posted to it.
struct Registration {
    AudioObjectID object;
    AudioObjectPropertyAddress address;
    MainLoop* queue;
    AudioObjectPropertyListenerBlock block;
    // Shared with the blocks already posted, which may run after the registration itself is
    // erased.
    std::shared_ptr<std::atomic<bool>> active;
};

} // namespace

class PulseAudioHardware::Impl {
  public:
    // The first connection is prepared under the lock before the thread starts; its progress is
    // then handled by callbacks on that thread.
    explicit Impl(Options options) : options_(std::move(options)) {
        mainloop_ = pa_threaded_mainloop_new();
        pa_threaded_mainloop_set_name(mainloop_, "echomesh-pulse");
        pa_threaded_mainloop_lock(mainloop_);
        connect();
        pa_threaded_mainloop_unlock(mainloop_);
        pa_threaded_mainloop_start(mainloop_);
    }

    // The timer and the context belong to the loop, so they go first and under its lock. The lock
    // must be released before the stop, which waits for the thread to end.
    ~Impl() {
        pa_threaded_mainloop_lock(mainloop_);
        if (reconnectTimer_ != nullptr) {
            api()->time_free(reconnectTimer_);
            reconnectTimer_ = nullptr;
        }
        context_.reset();
        pa_threaded_mainloop_unlock(mainloop_);
        pa_threaded_mainloop_stop(mainloop_);
        pa_threaded_mainloop_free(mainloop_);
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The lock covers only the copy of the pointer. The caller's copy keeps that snapshot
    // unchanged and alive for as long as it is held, whatever is published meanwhile.
    std::shared_ptr<const SoundServerSnapshot> snapshot() const {
        const std::lock_guard lock(snapshotMutex_);
        return snapshot_;
    }

    // Woken by each publish, connected or not, so the condition is checked again every time; false
    // when the timeout passes first.
    bool waitUntilConnected(std::chrono::milliseconds timeout) const {
        std::unique_lock lock(snapshotMutex_);
        return connectedChanged_.wait_for(lock, timeout, [this] { return snapshot_->connected; });
    }

    // Adding the same listener twice makes two registrations, and each of them needs its own
    // removal.
    OSStatus addListener(Registration registration) {
        const std::lock_guard lock(registrationsMutex_);
        registrations_.push_back(std::move(registration));
        return noErr;
    }

    // Object, address, queue and block must all match what was added; of equal registrations the
    // first goes.
    OSStatus removeListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                            MainLoop& queue, const AudioObjectPropertyListenerBlock& block) {
        const std::lock_guard lock(registrationsMutex_);
        const auto found = std::find_if(
            registrations_.begin(), registrations_.end(), [&](const Registration& registration) {
                return registration.object == object && registration.address == address &&
                       registration.queue == &queue && registration.block == block;
            });
        if (found == registrations_.end()) {
            return kAudioHardwareIllegalOperationError;
        }
        // Clearing the flag stops a report that is already waiting in the queue but has not run
        // yet.
        found->active->store(false);
        registrations_.erase(found);
        return noErr;
    }

    // Runs one server operation from the main thread and waits for its answer, bounded.
    OSStatus call(const std::function<pa_operation*(pa_context*, void*)>& start,
                  const std::shared_ptr<Reply>& reply) {
        pa_threaded_mainloop_lock(mainloop_);
        if (!context_ || pa_context_get_state(context_.get()) != PA_CONTEXT_READY) {
            pa_threaded_mainloop_unlock(mainloop_);
            return kAudioHardwareNotRunningError;
        }
        // Owned by this function until the state callback is set; from then on onOperationState
        // deletes it.
        auto* holder = new Holder{reply};
        const Operation operation{start(context_.get(), holder)};
        // With no operation, no callback will ever come, so the Holder is deleted here. The error
        // is read before unlocking, as another call could replace it.
        if (!operation) {
            const auto error = pa_context_errno(context_.get());
            pa_threaded_mainloop_unlock(mainloop_);
            delete holder;
            return statusForError(error);
        }
        // Set while the lock is still held: the server thread cannot finish the operation before
        // someone listens for its end.
        pa_operation_set_state_callback(operation.get(), onOperationState, holder);
        pa_threaded_mainloop_unlock(mainloop_);

        // Waits on the Reply's own mutex with the loop unlocked, otherwise the server thread could
        // not run to answer.
        std::unique_lock lock(reply->mutex);
        // Giving up does not cancel the operation: the server may still carry it out, and the
        // Reply may still be written to afterwards.
        if (!reply->finished.wait_for(lock, options_.callTimeout, [&] { return reply->done; })) {
            return kAudioHardwareNotRunningError;
        }
        if (reply->succeeded) {
            return noErr;
        }
        // An error of 0 means that it ended without a reason, as a cancelled operation does.
        return reply->error != 0 ? statusForError(reply->error) : kAudioHardwareNotRunningError;
    }

    // Changes the cache from the main thread, under the server thread's lock.
    template <typename Change>
    void change(Change&& apply) {
        pa_threaded_mainloop_lock(mainloop_);
        std::forward<Change>(apply)(cache_);
        publish();
        pa_threaded_mainloop_unlock(mainloop_);
    }

    // Posts the blocks registered on the system object for this address. None runs here: each is
    // run by its own queue, and the address is copied into the post because the caller's may be
    // gone by then.
    void report(const AudioObjectPropertyAddress& address) {
        // Copied out so that posting happens without the registrations' mutex.
        std::vector<Registration> matching;
        {
            const std::lock_guard lock(registrationsMutex_);
            for (const auto& registration : registrations_) {
                if (registration.object == kAudioObjectSystemObject &&
                    registration.address == address) {
                    matching.push_back(registration);
                }
            }
        }
        for (const auto& registration : matching) {
            registration.queue->post(
                [block = registration.block, active = registration.active, address] {
                    // Asked when the block is about to run, not when it is posted, so a listener
                    // removed in between stays quiet.
                    if (active->load()) {
                        (*block)(1, &address);
                    }
                });
        }
    }

  private:
    pa_mainloop_api* api() { return pa_threaded_mainloop_get_api(mainloop_); }

    // Server thread from here on, with the lock held.

    void connect() {
        const Proplist properties{pa_proplist_new()};
        pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, "Echomesh");
        pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, "com.echomesh");
        // Replacing the context drops any earlier one through ContextDrop.
        context_.reset(pa_context_new_with_proplist(api(), "Echomesh", properties.get()));
        if (!context_) {
            scheduleReconnect();
            return;
        }
        // Both callbacks are in place before connecting, so that no state change is missed.
        pa_context_set_state_callback(context_.get(), &Impl::onContextState, this);
        pa_context_set_subscribe_callback(context_.get(), &Impl::onEvent, this);
        const char* server = options_.server.empty() ? nullptr : options_.server.c_str();
        // With PA_CONTEXT_NOAUTOSPAWN no server is started when none runs; the attempt fails and
        // is repeated after the delay.
        if (pa_context_connect(context_.get(), server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            lose();
        }
    }

    // At most one timer is pending: a second loss before it fires keeps the first one's time.
    void scheduleReconnect() {
        if (reconnectTimer_ != nullptr) {
            return;
        }
        timeval when{};
        pa_gettimeofday(&when);
        // The timer takes microseconds: a delay count of 250 becomes 250000.
        pa_timeval_add(&when, static_cast<pa_usec_t>(options_.reconnectDelay.count()) * 1000);
        reconnectTimer_ = api()->time_new(api(), &when, &Impl::onReconnectTimer, this);
    }

    static void onReconnectTimer(pa_mainloop_api* api, pa_time_event* event, const timeval*,
                                 void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        // The event is freed and forgotten before connecting, because a connection that fails at
        // once schedules the next timer, and scheduleReconnect does nothing while a pointer is
        // set.
        api->time_free(event);
        self->reconnectTimer_ = nullptr;
        // The old context is dropped here and not in `lose`, which may be running inside that
        // context's own state callback.
        self->context_.reset();
        self->connect();
    }

    // The connection failed or ended: everything known about the server is gone.
    void lose() {
        const bool wasConnected = connected_;
        connected_ = false;
        pendingLists_ = 0;
        cache_.clear();
        publish();
        // Only the end of a working connection is reported. While the server stays away, each
        // failed attempt passes through here without a word to the listeners.
        if (wasConnected) {
            report(kAudioHardwareDevicesAddress);
            report(kAudioHardwareDefaultOutputDeviceAddress);
        }
        scheduleReconnect();
    }

    static void onContextState(pa_context* context, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        // A context that has been replaced no longer speaks for the session; its end must not
        // clear what the new one has learnt.
        if (context != self->context_.get()) {
            return;
        }
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            self->readEverything();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->lose();
            break;
        default:
            break;
        }
    }

    void readEverything() {
        const auto mask = static_cast<pa_subscription_mask_t>(
            PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER |
            PA_SUBSCRIPTION_MASK_CARD);
        // Subscribed before the lists are asked for, so a change made while they are being read
        // arrives as an event and is not lost.
        release(pa_context_subscribe(context_.get(), mask, nullptr, nullptr));
        // One for each of the four questions below, and set before their answers can come in.
        pendingLists_ = 4;
        release(pa_context_get_server_info(context_.get(), &Impl::onServerInfo, this));
        release(pa_context_get_sink_info_list(context_.get(), &Impl::onSinkInfo, this));
        release(pa_context_get_source_info_list(context_.get(), &Impl::onSourceInfo, this));
        release(pa_context_get_card_info_list(context_.get(), &Impl::onCardInfo, this));
    }

    // Server-thread questions need no answer waited for: their callbacks take it.
    static void release(pa_operation* operation) { const Operation owned{operation}; }

    // One of the four first lists is complete; with the last one the server is connected.
    void listDone() {
        // Counting from 4, the answers that leave 3, 2 and 1 return here and the one that reaches
        // 0 goes on. Later answers to single questions also end in this call and find the count at
        // 0 already.
        if (pendingLists_ == 0 || --pendingLists_ > 0) {
            return;
        }
        // Set before publishing, as the snapshot carries this flag and waitUntilConnected waits
        // for it.
        connected_ = true;
        publish();
        report(kAudioHardwareDevicesAddress);
        report(kAudioHardwareDefaultOutputDeviceAddress);
    }

    static void onEvent(pa_context* context, pa_subscription_event_type_t event,
                        std::uint32_t index, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (context != self->context_.get()) {
            return;
        }
        // One number holds both what kind of object it is and what happened to it; the masks take
        // them apart. New and changed objects are treated alike: the event brings only an index,
        // so the details are asked for.
        const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const bool removed =
            (event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
        switch (facility) {
        case PA_SUBSCRIPTION_EVENT_SINK:
        case PA_SUBSCRIPTION_EVENT_SOURCE: {
            const bool isSink = facility == PA_SUBSCRIPTION_EVENT_SINK;
            if (removed) {
                // What was removed can no longer be asked about, so the index alone has to do.
                self->forget(isSink, index);
            } else if (isSink) {
                release(pa_context_get_sink_info_by_index(context, index, &Impl::onSinkInfo, self));
            } else {
                release(
                    pa_context_get_source_info_by_index(context, index, &Impl::onSourceInfo, self));
            }
            break;
        }
        case PA_SUBSCRIPTION_EVENT_SERVER:
            release(pa_context_get_server_info(context, &Impl::onServerInfo, self));
            break;
        case PA_SUBSCRIPTION_EVENT_CARD:
            if (removed) {
                self->cache_.eraseCard(index);
                self->publish();
            } else {
                release(pa_context_get_card_info_by_index(context, index, &Impl::onCardInfo, self));
            }
            break;
        default:
            break;
        }
    }

    void learn(CachedDevice device) {
        // The new details are published either way; the listeners hear of it only when the cache
        // says that the device list changed.
        if (cache_.upsert(std::move(device))) {
            publish();
            // During the first lists nothing is reported device by device: listDone does it once
            // at the end.
            if (connected_) {
                report(kAudioHardwareDevicesAddress);
            }
        } else {
            publish();
        }
    }

    void forget(bool isSink, std::uint32_t index) {
        // An index the cache does not hold is ignored, for instance that of a monitor source,
        // which onSourceInfo never lets in.
        if (cache_.erase(isSink, index)) {
            publish();
            report(kAudioHardwareDevicesAddress);
        }
    }

    // A missing info (eol < 0) means the object vanished between the event and the question.
    static void onSinkInfo(pa_context* context, const pa_sink_info* info, int, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (context != self->context_.get()) {
            return;
        }
        // Called for each sink and then once without one. That last call ends the list even after
        // an error, so a failed list does not hold up the connection.
        if (info != nullptr) {
            self->learn(cachedDevice(*info, true));
        } else {
            self->listDone();
        }
    }

    static void onSourceInfo(pa_context* context, const pa_source_info* info, int, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (context != self->context_.get()) {
            return;
        }
        if (info == nullptr) {
            self->listDone();
        } else if (info->monitor_of_sink == PA_INVALID_INDEX) {
            self->learn(cachedDevice(*info, false));
        }
    }

    // A single answer with no end mark, so listDone is called directly, and also when the info is
    // missing.
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (context != self->context_.get()) {
            return;
        }
        const bool changed = info != nullptr &&
                             self->cache_.setDefaultSinkName(
                                 info->default_sink_name != nullptr ? info->default_sink_name : "");
        // Published before it is reported; before the first lists are complete it is only
        // published, as listDone reports the default output then.
        if (changed) {
            self->publish();
            if (self->connected_) {
                self->report(kAudioHardwareDefaultOutputDeviceAddress);
            }
        }
        self->listDone();
    }

    static void onCardInfo(pa_context* context, const pa_card_info* info, int, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (context != self->context_.get()) {
            return;
        }
        if (info == nullptr) {
            self->listDone();
            return;
        }
        // Latency offsets by port name, so that they can be matched with the active port that a
        // device carries. A card without ports still replaces its earlier entry, with an empty
        // map.
        std::map<std::string, std::int64_t> offsets;
        for (std::uint32_t port = 0; port < info->n_ports; ++port) {
            if (info->ports[port] != nullptr && info->ports[port]->name != nullptr) {
                offsets.emplace(info->ports[port]->name, info->ports[port]->latency_offset);
            }
        }
        self->cache_.setCardPorts(info->index, std::move(offsets));
        self->publish();
    }

    // Called with the mainloop's lock held, as it reads the cache. The snapshot is built before
    // the snapshot mutex is taken, so readers wait only for the pointer to change hands.
    void publish() {
        auto next = cache_.snapshot(connected_);
        {
            const std::lock_guard lock(snapshotMutex_);
            snapshot_ = std::move(next);
        }
        connectedChanged_.notify_all();
    }

    Options options_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    Context context_;
    pa_time_event* reconnectTimer_ = nullptr;
    // True from the last of the first lists until the connection is lost, so later than the moment
    // when the context becomes ready.
    bool connected_ = false;
    int pendingLists_ = 0;
    SoundServerCache cache_;

    mutable std::mutex snapshotMutex_;
    mutable std::condition_variable connectedChanged_;
    // Initialised from the cache, which must therefore be declared above it. There is a snapshot
    // from the start, so readers need no null check.
    std::shared_ptr<const SoundServerSnapshot> snapshot_ = cache_.snapshot(false);

    std::mutex registrationsMutex_;
    std::vector<Registration> registrations_;
};

PulseAudioHardware::PulseAudioHardware() : PulseAudioHardware(Options{}) {}

PulseAudioHardware::PulseAudioHardware(Options options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

PulseAudioHardware::~PulseAudioHardware() = default;

bool PulseAudioHardware::isConnected() const {
    return impl_->snapshot()->connected;
}

bool PulseAudioHardware::waitUntilConnected(std::chrono::milliseconds timeout) const {
    return impl_->waitUntilConnected(timeout);
}

OSStatus PulseAudioHardware::getPropertyDataSize(AudioObjectID object,
                                                 const AudioObjectPropertyAddress& address,
                                                 std::uint32_t& outSize) {
    // Read into a local first: on an error the caller's size stays as it was.
    AudioPropertyValue value;
    const auto status = impl_->snapshot()->read(object, address, value);
    if (status == noErr) {
        outSize = propertyValueByteSize(value);
    }
    return status;
}

OSStatus PulseAudioHardware::getPropertyData(AudioObjectID object,
                                             const AudioObjectPropertyAddress& address,
                                             AudioPropertyValue& outValue) {
    // As with the size, the caller's value is replaced only when the read succeeded.
    AudioPropertyValue value;
    const auto status = impl_->snapshot()->read(object, address, value);
    if (status == noErr) {
        outValue = std::move(value);
    }
    return status;
}

OSStatus PulseAudioHardware::isPropertySettable(AudioObjectID object,
                                                const AudioObjectPropertyAddress& address,
                                                bool& outSettable) {
    return impl_->snapshot()->settable(object, address, outSettable);
}

OSStatus PulseAudioHardware::setPropertyData(AudioObjectID object,
                                             const AudioObjectPropertyAddress& address,
                                             const AudioPropertyValue& value) {
    // One snapshot serves the whole write, and `target` below points into it, so it has to stay
    // alive to the end.
    const auto server = impl_->snapshot();
    AudioPropertyValue current;
    // The value read is not used; the read refuses an object or address that the snapshot does not
    // know before anything is sent.
    if (const auto status = server->read(object, address, current); status != noErr) {
        return status;
    }
    if (address == kAudioHardwareDefaultOutputDeviceAddress) {
        const auto* id = std::get_if<std::uint32_t>(&value);
        if (id == nullptr) {
            return kAudioHardwareBadPropertySizeError;
        }
        const auto* target = server->device(*id);
        if (target == nullptr || !target->isSink) {
            return kAudioHardwareBadDeviceError;
        }
        const auto reply = std::make_shared<Reply>();
        // The server is told the name and not the index, as pa_context_set_default_sink takes a
        // name.
        const auto status = impl_->call(
            [name = target->name](pa_context* context, void* holder) {
                return pa_context_set_default_sink(context, name.c_str(), onSuccess, holder);
            },
            reply);
        if (status == noErr) {
            impl_->change([&](SoundServerCache& cache) {
                if (cache.setDefaultSinkName(target->name)) {
                    impl_->report(kAudioHardwareDefaultOutputDeviceAddress);
                }
            });
        }
        return status;
    }
    if (address.mSelector != kAudioDevicePropertyVolumeScalar) {
        return kAudioHardwareUnknownPropertyError;
    }
    float scalar = 0;
    if (const auto status = volumeScalarFrom(value, scalar); status != noErr) {
        return status;
    }
    // A copy, because the snapshot is immutable. The read above has succeeded for this object,
    // which is what the dereference relies on.
    auto device = *server->device(object);
    // A scalar of 1 gives the server's norm and 0.5 half of it, rounded to the nearest step.
    const auto level = static_cast<pa_volume_t>(std::lround(scalar * soundServerVolumeNorm));
    // Element 0 stands for all channels; the others count from 1, so element 2 sets volume[1] and
    // leaves the other channels at the snapshot's levels.
    if (address.mElement == 0) {
        std::fill(device.volume.begin(), device.volume.end(), level);
    } else {
        device.volume[address.mElement - 1] = level;
    }
    // The server takes a volume for the whole sink, so the channels that were not changed are sent
    // along.
    pa_cvolume volume{};
    volume.channels = static_cast<std::uint8_t>(device.volume.size());
    std::copy(device.volume.begin(), device.volume.end(), volume.values);
    const auto reply = std::make_shared<Reply>();
    const auto status = impl_->call(
        [index = device.index, volume](pa_context* context, void* holder) {
            return pa_context_set_sink_volume_by_index(context, index, &volume, onSuccess, holder);
        },
        reply);
    if (status == noErr) {
        // Puts the accepted level in the cache now; otherwise a read straight after the write
        // would still give the old one.
        impl_->change([&](SoundServerCache& cache) { cache.upsert(device); });
    }
    return status;
}

OSStatus PulseAudioHardware::addPropertyListenerBlock(AudioObjectID object,
                                                      const AudioObjectPropertyAddress& address,
                                                      MainLoop& queue,
                                                      AudioObjectPropertyListenerBlock block) {
    if (!block) {
        return kAudio_ParamError;
    }
    // The system object is exempt, as it is not one of the snapshot's devices.
    if (object != kAudioObjectSystemObject && impl_->snapshot()->device(object) == nullptr) {
        return kAudioHardwareBadObjectError;
    }
    return impl_->addListener(
        {object, address, &queue, std::move(block), std::make_shared<std::atomic<bool>>(true)});
}

OSStatus PulseAudioHardware::removePropertyListenerBlock(
    AudioObjectID object, const AudioObjectPropertyAddress& address, MainLoop& queue,
    const AudioObjectPropertyListenerBlock& block) {
    return impl_->removeListener(object, address, queue, block);
}

// Checks everything it can against the description and one snapshot, then loads the combine
// module, finds the sink it made and puts that in the cache. `outDeviceID` is written only on
// success.
OSStatus PulseAudioHardware::createAggregateDevice(const AudioDictionary& description,
                                                   AudioObjectID& outDeviceID) {
    const auto* uid = description.string(kAudioAggregateDeviceUIDKey);
    const auto* name = description.string(kAudioAggregateDeviceNameKey);
    const auto* memberList = description.find(kAudioAggregateDeviceSubDeviceListKey);
    const auto* members =
        memberList == nullptr ? nullptr : std::get_if<std::vector<AudioDictionary>>(memberList);
    if (uid == nullptr || name == nullptr || members == nullptr || members->empty()) {
        return kAudio_ParamError;
    }
    std::vector<std::string> memberNames;
    for (const auto& member : *members) {
        const auto* memberUID = member.string(kAudioSubDeviceUIDKey);
        if (memberUID == nullptr) {
            return kAudio_ParamError;
        }
        memberNames.push_back(*memberUID);
    }

    const auto server = impl_->snapshot();
    if (!server->connected) {
        return kAudioHardwareNotRunningError;
    }
    // A missing member is refused here: one server would wait for it and then fail anyway.
    for (const auto& memberName : memberNames) {
        if (server->sinkNamed(memberName) == nullptr) {
            return kAudioHardwareBadDeviceError;
        }
    }
    // The identifier becomes the new sink's name, so one that is taken is refused before the
    // server is asked.
    if (server->sinkNamed(*uid) != nullptr) {
        return kAudioHardwareIllegalOperationError;
    }
    const auto* masterUID = description.string(kAudioAggregateDeviceMasterSubDeviceKey);
    // A master counts only if it is among the members. With members A and B and C named as master,
    // A's rate is used. Either way it is not null, since the same snapshot was just searched for
    // each member.
    const auto* master = masterUID != nullptr && std::find(memberNames.begin(), memberNames.end(),
                                                           *masterUID) != memberNames.end()
                             ? server->sinkNamed(*masterUID)
                             : server->sinkNamed(memberNames.front());
    const auto arguments = combineModuleArguments(*uid, *name, memberNames, master->rate);
    if (!arguments) {
        return kAudio_ParamError;
    }

    const auto loaded = std::make_shared<Reply>();
    if (const auto status = impl_->call(
            [&arguments](pa_context* context, void* holder) {
                return pa_context_load_module(context, std::string(combineModuleName).c_str(),
                                              arguments->c_str(), onIndex, holder);
            },
            loaded);
        status != noErr) {
        return status;
    }

    // The server may have named the sink otherwise: find it by the module that made it.
    const auto found = std::make_shared<Reply>();
    // Read without the Reply's mutex: the call succeeded, so the operation has ended and nothing
    // writes to it any more.
    found->wantedModule = loaded->index;
    // The status is left aside, because a list without a match also ends as a failure; what counts
    // is whether a device was found.
    impl_->call(
        [](pa_context* context, void* holder) {
            return pa_context_get_sink_info_list(context, onSinkOfModule, holder);
        },
        found);
    std::optional<CachedDevice> sink;
    {
        // The lock is needed here: if the question timed out, the server thread may still be
        // writing to this Reply.
        const std::lock_guard lock(found->mutex);
        sink = found->device;
    }
    // A module whose sink cannot be found would stay loaded with no device to destroy it by, so it
    // is asked to unload.
    if (!sink) {
        const auto unloaded = std::make_shared<Reply>();
        impl_->call(
            [module = loaded->index](pa_context* context, void* holder) {
                return pa_context_unload_module(context, module, onSuccess, holder);
            },
            unloaded);
        return kAudioHardwareUnspecifiedError;
    }
    impl_->change([&](SoundServerCache& cache) {
        if (cache.upsert(*sink)) {
            impl_->report(kAudioHardwareDevicesAddress);
        }
        // Asked inside the change, after the upsert, as it is the cache that gives the sink its
        // object ID.
        outDeviceID = cache.idOf(true, sink->index);
    });
    return noErr;
}

OSStatus PulseAudioHardware::destroyAggregateDevice(AudioObjectID device) {
    const auto server = impl_->snapshot();
    const auto* sink = server->device(device);
    if (sink == nullptr) {
        return kAudioHardwareBadObjectError;
    }
    // A source is refused, and so is a sink that no module owns, as there would be nothing to
    // unload.
    if (!sink->isSink || sink->ownerModule == PA_INVALID_INDEX) {
        return kAudioHardwareIllegalOperationError;
    }
    // Only what the combine module made may be unloaded through here.
    const auto module = std::make_shared<Reply>();
    if (const auto status = impl_->call(
            [index = sink->ownerModule](pa_context* context, void* holder) {
                return pa_context_get_module_info(context, index, onModuleInfo, holder);
            },
            module);
        status != noErr) {
        return status;
    }
    {
        const std::lock_guard lock(module->mutex);
        // Other modules own sinks too, hardware ones among them; without this comparison,
        // destroying such a device would unload its driver module.
        if (module->moduleName != combineModuleName) {
            return kAudioHardwareIllegalOperationError;
        }
    }
    const auto unloaded = std::make_shared<Reply>();
    const auto status = impl_->call(
        [index = sink->ownerModule](pa_context* context, void* holder) {
            return pa_context_unload_module(context, index, onSuccess, holder);
        },
        unloaded);
    if (status == noErr) {
        // Taken out at once, so that the device is gone from the next snapshot read after this
        // returns, without waiting for the removal event.
        impl_->change([&](SoundServerCache& cache) {
            if (cache.erase(true, sink->index)) {
                impl_->report(kAudioHardwareDevicesAddress);
            }
        });
    }
    return status;
}

} // namespace echomesh
