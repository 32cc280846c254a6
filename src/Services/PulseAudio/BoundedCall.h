#pragma once

// A question the main thread asks the server and waits for, never longer than its bound. The
// answer is shared with the server's thread, which may give it after the caller gave up.

#include "Services/SoundServer/SoundServerSnapshot.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pulse/pulseaudio.h>
#include <string>

namespace echomesh {

struct CallReply {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool succeeded = false;
    int error = 0;
    // A loaded module's index.
    std::uint32_t index = PA_INVALID_INDEX;
    std::string moduleName;
    std::string moduleArgument;
    // The sink asked for, and the module that must own it.
    std::optional<CachedDevice> sink;
    std::uint32_t wantedModule = PA_INVALID_INDEX;
    // The ID the mirror gave what `merge` merged.
    AudioObjectID mergedID = kAudioObjectUnknown;
    // The caller stopped waiting before the answer came.
    bool abandoned = false;

    // Runs on the server's thread when the server answered with success, in order with the
    // subscription's events, so that what the answer teaches is merged where it belongs.
    std::function<void(pa_context*, CallReply&)> merge;
    // Runs on the server's thread when the server refused, for a write nobody waits for.
    std::function<void(pa_context*)> onRefusal;
    // Runs on the server's thread when the answer came after the caller gave up on it: the
    // server answers again.
    std::function<void()> answeredLate;
};

// Hands `reply` to an operation as its user data; `watchOperation` frees it when the
// operation ends, answered or cancelled. Give back the result of `start` and the user data.
void* replyUserData(std::shared_ptr<CallReply> reply);
void watchOperation(pa_operation* operation, void* userdata);
void freeReplyUserData(void* userdata);

// Waits until the operation ended, at most `timeout`, and turns the answer into a status; when
// the time is up the reply is marked abandoned.
OSStatus awaitReply(CallReply& reply, std::chrono::milliseconds timeout);

// Answer callbacks; their user data is what `replyUserData` made.
void replyWithSuccess(pa_context* context, int success, void* userdata);
void replyWithIndex(pa_context* context, std::uint32_t index, void* userdata);
void replyWithModuleInfo(pa_context* context, const pa_module_info* info, int eol, void* userdata);
// The first sink owned by `wantedModule`, from one sink or from a list.
void replyWithSinkOfModule(pa_context* context, const pa_sink_info* info, int eol, void* userdata);

} // namespace echomesh
