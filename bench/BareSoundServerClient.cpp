/*
 * Turns libpulse's asynchronous requests into blocking calls. The constructor returns only once
 * the context is ready, so the methods can send requests at once. Each method starts an operation
 * on that context, then turns the loop on the calling thread until the operation has ended.
 */
#include "BareSoundServerClient.h"

#include <pulse/pulseaudio.h>
#include <stdexcept>

namespace echomesh {

namespace {

// Drops the caller's reference to the operation at the end, so callers pass the result of a
// request straight in.
void runUntilDone(pa_mainloop* loop, pa_operation* operation) {
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        // The 1 lets the loop sleep until something happens, so the wait does not spin.
        pa_mainloop_iterate(loop, 1, nullptr);
    }
    pa_operation_unref(operation);
}

} // namespace

BareSoundServerClient::BareSoundServerClient(const std::string& server) {
    loop_ = pa_mainloop_new();
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "echomesh-bench");
    // Without autospawn, a missing server is an error instead of a reason to start another one.
    if (pa_context_connect(context_, server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        throw std::runtime_error("the bare client could not connect");
    }
    for (auto state = pa_context_get_state(context_); state != PA_CONTEXT_READY;
         state = pa_context_get_state(context_)) {
        if (!PA_CONTEXT_IS_GOOD(state)) {
            throw std::runtime_error("the bare client lost the server");
        }
        pa_mainloop_iterate(loop_, 1, nullptr);
    }
}

BareSoundServerClient::~BareSoundServerClient() {
    // The context runs on the loop's API, so the loop is freed last.
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_mainloop_free(loop_);
}

std::uint32_t BareSoundServerClient::loadModule(const std::string& name,
                                                const std::string& arguments) {
    // The callback writes into this local, which is still alive because the wait ends only after
    // the operation does.
    std::uint32_t module = PA_INVALID_INDEX;
    runUntilDone(loop_, pa_context_load_module(
                            context_, name.c_str(), arguments.c_str(),
                            [](pa_context*, std::uint32_t index, void* userdata) {
                                *static_cast<std::uint32_t*>(userdata) = index;
                            },
                            &module));
    if (module == PA_INVALID_INDEX) {
        throw std::runtime_error("the server refused to load " + name);
    }
    return module;
}

void BareSoundServerClient::unloadModule(std::uint32_t module) {
    runUntilDone(loop_, pa_context_unload_module(context_, module, nullptr, nullptr));
}

void BareSoundServerClient::setDefaultSink(const std::string& name) {
    runUntilDone(loop_, pa_context_set_default_sink(context_, name.c_str(), nullptr, nullptr));
}

void BareSoundServerClient::setSinkVolume(const std::string& name, double volume) {
    pa_cvolume levels{};
    // The cast drops the fraction: 0.5 gives 32768 of 65536, and 0.3 gives 19660.
    pa_cvolume_set(&levels, 2, static_cast<pa_volume_t>(volume * PA_VOLUME_NORM));
    runUntilDone(loop_, pa_context_set_sink_volume_by_name(context_, name.c_str(), &levels, nullptr,
                                                           nullptr));
}

} // namespace echomesh
