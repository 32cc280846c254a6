/*
 * Joins PulseAudio's callbacks on the server's thread to a caller that waits for a limited time.
 * An answer callback stores its result in the shared CallReply and, on success, runs merge; then
 * the operation leaves the running state, and onOperationState sets done and wakes the waiter. A
 * waiter that returns with an answer therefore finds the merge finished. The hooks run outside the
 * reply's mutex, so they may lock it themselves.
 */
#include "Services/PulseAudio/BoundedCall.h"

#include "Services/PulseAudio/PulseTranslation.h"

namespace echomesh {

namespace {

struct OperationUserData {
    std::shared_ptr<CallReply> reply;
};

CallReply& replyOf(void* userdata) {
    return *static_cast<OperationUserData*>(userdata)->reply;
}

void onOperationState(pa_operation* operation, void* userdata) {
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        return;
    }
    auto& reply = replyOf(userdata);
    bool late = false;
    {
        const std::lock_guard lock(reply.mutex);
        reply.done = true;
        // A cancelled operation ends too, but it brings no answer, so only DONE counts as late.
        late = reply.abandoned && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    }
    reply.finished.notify_all();
    if (late && reply.answeredLate) {
        reply.answeredLate();
    }
    // Comes last: this drops the operation's share of the reply, and the reference used above may
    // die with it.
    freeReplyUserData(userdata);
}

// Outside the reply's lock: merging takes the snapshot's.
void mergeIfSucceeded(pa_context* context, CallReply& reply) {
    bool succeeded = false;
    {
        const std::lock_guard lock(reply.mutex);
        succeeded = reply.succeeded;
    }
    if (succeeded && reply.merge) {
        reply.merge(context, reply);
    }
}

} // namespace

void* replyUserData(std::shared_ptr<CallReply> reply) {
    return new OperationUserData{std::move(reply)};
}

void watchOperation(pa_operation* operation, void* userdata) {
    pa_operation_set_state_callback(operation, onOperationState, userdata);
}

void freeReplyUserData(void* userdata) {
    delete static_cast<OperationUserData*>(userdata);
}

OSStatus awaitReply(CallReply& reply, std::chrono::milliseconds timeout) {
    std::unique_lock lock(reply.mutex);
    // The predicate covers spurious wakeups and an operation that ended before the wait began. On
    // timeout the mark is set under the same lock, so the ending operation cannot miss it.
    if (!reply.finished.wait_for(lock, timeout, [&] { return reply.done; })) {
        reply.abandoned = true;
        return kAudioHardwareNotRunningError;
    }
    if (reply.succeeded) {
        return noErr;
    }
    // No error code is there when the operation was cancelled, or when a list ended without a
    // match.
    return reply.error != 0 ? statusForError(reply.error) : kAudioHardwareNotRunningError;
}

void replyWithSuccess(pa_context* context, int success, void* userdata) {
    auto& reply = replyOf(userdata);
    {
        const std::lock_guard lock(reply.mutex);
        reply.succeeded = success != 0;
        reply.error = success != 0 ? 0 : pa_context_errno(context);
    }
    if (success == 0 && reply.onRefusal) {
        reply.onRefusal(context);
    }
    mergeIfSucceeded(context, reply);
}

void replyWithIndex(pa_context* context, std::uint32_t index, void* userdata) {
    auto& reply = replyOf(userdata);
    {
        const std::lock_guard lock(reply.mutex);
        reply.index = index;
        reply.succeeded = index != PA_INVALID_INDEX;
        reply.error = reply.succeeded ? 0 : pa_context_errno(context);
    }
    mergeIfSucceeded(context, reply);
}

void replyWithModuleInfo(pa_context* context, const pa_module_info* info, int eol, void* userdata) {
    auto& reply = replyOf(userdata);
    const std::lock_guard lock(reply.mutex);
    if (info != nullptr) {
        reply.moduleName = info->name != nullptr ? info->name : "";
        reply.moduleArgument = info->argument != nullptr ? info->argument : "";
        // Placeholder
        reply.succeeded = true;
    } else if (eol < 0) {
        // An eol above 0 only closes the list and keeps what was stored; below 0 the question
        // failed.
        reply.error = pa_context_errno(context);
    }
}

void replyWithSinkOfModule(pa_context* context, const pa_sink_info* info, int eol, void* userdata) {
    auto& reply = replyOf(userdata);
    {
        const std::lock_guard lock(reply.mutex);
        if (info != nullptr) {
            // The first match is kept and later sinks are passed over. The merge waits for the
            // closing call, where info is null.
            if (info->owner_module == reply.wantedModule && !reply.sink) {
                reply.sink = cachedDevice(*info);
                reply.succeeded = true;
            }
            return;
        }
        if (eol < 0) {
            reply.error = pa_context_errno(context);
        }
    }
    mergeIfSucceeded(context, reply);
}

} // namespace echomesh
