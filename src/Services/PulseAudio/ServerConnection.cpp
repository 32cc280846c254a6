/*
 * Keeps one libpulse context alive on a threaded main loop and passes its state changes and events
 * to the listener. Calls start under the loop's lock and are answered on its thread. When a
 * context fails, the listener hears of the loss and a timer is armed; the timer replaces the
 * context and connects again. Until the new one is ready, calls are refused at once.
 */
#include "Services/PulseAudio/ServerConnection.h"

#include "Services/PulseAudio/PulseTranslation.h"

#include <utility>

namespace echomesh {

ServerConnection::ServerConnection(std::string server, std::chrono::milliseconds reconnectDelay,
                                   Listener& listener)
    : server_(std::move(server)), reconnectDelay_(reconnectDelay), listener_(listener) {
    mainloop_ = pa_threaded_mainloop_new();
    pa_threaded_mainloop_set_name(mainloop_, "echomesh-pulse");
    pa_threaded_mainloop_lock(mainloop_);
    // A connection that fails at once calls listener_.lost() from here, on the constructing
    // thread, so the listener must be fully built before this object.
    connect();
    pa_threaded_mainloop_unlock(mainloop_);
    pa_threaded_mainloop_start(mainloop_);
}

ServerConnection::~ServerConnection() {
    pa_threaded_mainloop_lock(mainloop_);
    if (reconnectTimer_ != nullptr) {
        api()->time_free(reconnectTimer_);
        reconnectTimer_ = nullptr;
    }
    context_.reset();
    pa_threaded_mainloop_unlock(mainloop_);
    // Stopping waits for the loop's thread to end, so it must be called without the lock. No
    // callback runs after it.
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
}

OSStatus ServerConnection::call(const StartOperation& start,
                                const std::shared_ptr<CallReply>& reply,
                                std::chrono::milliseconds timeout) {
    if (const auto status = send(start, reply); status != noErr) {
        return status;
    }
    // The lock was released in send(); if it were held during the wait, the server's thread could
    // not deliver the answer.
    return awaitReply(*reply, timeout);
}

OSStatus ServerConnection::send(const StartOperation& start,
                                const std::shared_ptr<CallReply>& reply,
                                const std::function<void()>& onQueued) {
    pa_threaded_mainloop_lock(mainloop_);
    if (!context_ || pa_context_get_state(context_.get()) != PA_CONTEXT_READY) {
        pa_threaded_mainloop_unlock(mainloop_);
        return kAudioHardwareNotRunningError;
    }
    // A handler the caller has already set is kept.
    if (!reply->answeredLate) {
        reply->answeredLate = [this] { listener_.answersAgain(); };
    }
    auto* userdata = replyUserData(reply);
    const OwnedOperation operation{start(context_.get(), userdata)};
    if (!operation) {
        // Read before unlocking, because the server's thread could otherwise change the context's
        // last error.
        const auto error = pa_context_errno(context_.get());
        pa_threaded_mainloop_unlock(mainloop_);
        // No operation means no callback will come to take the user data, so it is freed here.
        freeReplyUserData(userdata);
        return statusForError(error);
    }
    watchOperation(operation.get(), userdata);
    if (onQueued) {
        onQueued(); // the server's thread cannot answer before we let go of its lock
    }
    pa_threaded_mainloop_unlock(mainloop_);
    return noErr;
}

pa_mainloop_api* ServerConnection::api() {
    return pa_threaded_mainloop_get_api(mainloop_);
}

// Server thread from here on, with the lock held.

void ServerConnection::connect() {
    const OwnedProplist properties{pa_proplist_new()};
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, "Echomesh");
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, "com.echomesh");
    context_.reset(pa_context_new_with_proplist(api(), "Echomesh", properties.get()));
    if (!context_) {
        scheduleReconnect();
        return;
    }
    pa_context_set_state_callback(context_.get(), &ServerConnection::onContextState, this);
    pa_context_set_subscribe_callback(context_.get(), &ServerConnection::onEvent, this);
    const char* server = server_.empty() ? nullptr : server_.c_str();
    if (pa_context_connect(context_.get(), server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        lose();
    }
}

void ServerConnection::scheduleReconnect() {
    // One timer at a time: a second loss before it fires keeps the first deadline.
    if (reconnectTimer_ != nullptr) {
        return;
    }
    timeval when{};
    pa_gettimeofday(&when);
    // Milliseconds to microseconds: a delay of 500 becomes 500000.
    pa_timeval_add(&when, static_cast<pa_usec_t>(reconnectDelay_.count()) * 1000);
    reconnectTimer_ = api()->time_new(api(), &when, &ServerConnection::onReconnectTimer, this);
}

void ServerConnection::onReconnectTimer(pa_mainloop_api* api, pa_time_event* event, const timeval*,
                                        void* userdata) {
    auto* self = static_cast<ServerConnection*>(userdata);
    api->time_free(event);
    self->reconnectTimer_ = nullptr;
    // The failed context is replaced here and not in lose(), which can run inside that context's
    // own state callback. In between it stays in context_, but it is not ready, so send() refuses.
    self->context_.reset();
    self->connect();
}

void ServerConnection::lose() {
    listener_.lost();
    scheduleReconnect();
}

void ServerConnection::onContextState(pa_context* context, void* userdata) {
    auto* self = static_cast<ServerConnection*>(userdata);
    if (context != self->context_.get()) {
        return;
    }
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        self->listener_.connected(context);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        self->lose();
        break;
    default:
        break;
    }
}

void ServerConnection::onEvent(pa_context* context, pa_subscription_event_type_t type,
                               std::uint32_t index, void* userdata) {
    auto* self = static_cast<ServerConnection*>(userdata);
    if (context == self->context_.get()) {
        self->listener_.event(context, type, index);
    }
}

} // namespace echomesh
