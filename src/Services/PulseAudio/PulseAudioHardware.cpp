/*
 * Presents a PulseAudio server as audio hardware with readable and writable properties, and builds
 * combined and pipe sinks by loading modules. Reads come from the mirror's current snapshot.
 * Writes are checked against one snapshot and then handed to the connection; the answer's merge
 * hook brings the result back into the mirror. Volume and mute go through send, while other
 * requests go through call with options_.callTimeout. A public operation that may record a refusal
 * clears lastFailureReason_ first, and change fills it from the server's error.
 */
#include "Services/PulseAudio/PulseAudioHardware.h"

#include "Runtime/ProgramLog.h"
#include "Runtime/Translation.h"
#include "Services/MultiOutputDescription.h"
#include "Services/PulseAudio/PulseHandles.h"
#include "Services/PulseAudio/PulseTranslation.h"
#include "Services/PulseAudio/ServerConnection.h"
#include "Services/PulseAudio/ServerMirror.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace echomesh {

namespace {

// Tells the mirror that a combined sink is being made, until the attempt ends either way.
class MakingCombined {
  public:
    MakingCombined(ServerMirror& mirror, std::string name)
        : mirror_(mirror), name_(std::move(name)) {
        mirror_.makingCombined(name_);
    }
    ~MakingCombined() { mirror_.madeCombined(name_); }
    // A copy would report the end of the same attempt a second time.
    MakingCombined(const MakingCombined&) = delete;
    MakingCombined& operator=(const MakingCombined&) = delete;

  private:
    ServerMirror& mirror_;
    std::string name_;
};

} // namespace

PulseAudioHardware::PulseAudioHardware() : PulseAudioHardware(Options{}) {}

PulseAudioHardware::PulseAudioHardware(Options options)
    : options_(std::move(options)), mirror_(std::make_unique<ServerMirror>(listeners_)),
      connection_(
          std::make_unique<ServerConnection>(options_.server, options_.reconnectDelay, *mirror_)) {}

// The connection holds a reference to the mirror, and the reply hooks hold a plain pointer to it,
// so the connection goes first, whatever the order of the members.
PulseAudioHardware::~PulseAudioHardware() {
    connection_.reset();
}

bool PulseAudioHardware::isConnected() const {
    return mirror_->snapshot()->connected;
}

bool PulseAudioHardware::waitUntilConnected(std::chrono::milliseconds timeout) const {
    return mirror_->waitUntilConnected(timeout);
}

OSStatus PulseAudioHardware::getPropertyDataSize(AudioObjectID object,
                                                 const AudioObjectPropertyAddress& address,
                                                 std::uint32_t& outSize) {
    AudioPropertyValue value;
    const auto status = mirror_->snapshot()->read(object, address, value);
    if (status == noErr) {
        outSize = propertyValueByteSize(value);
    }
    return status;
}

OSStatus PulseAudioHardware::getPropertyData(AudioObjectID object,
                                             const AudioObjectPropertyAddress& address,
                                             AudioPropertyValue& outValue) {
    // Read into a local, so that outValue keeps its old content when the read fails.
    AudioPropertyValue value;
    const auto status = mirror_->snapshot()->read(object, address, value);
    if (status == noErr) {
        outValue = std::move(value);
    }
    return status;
}

OSStatus PulseAudioHardware::isPropertySettable(AudioObjectID object,
                                                const AudioObjectPropertyAddress& address,
                                                bool& outSettable) {
    return mirror_->snapshot()->settable(object, address, outSettable);
}

OSStatus PulseAudioHardware::setPropertyData(AudioObjectID object,
                                             const AudioObjectPropertyAddress& address,
                                             const AudioPropertyValue& value) {
    lastFailureReason_.clear();
    // One snapshot serves the check and the write: the device that was found settable is still
    // there when it is looked up below, even if the server drops it meanwhile.
    const auto server = mirror_->snapshot();
    bool settable = false;
    if (const auto status = server->settable(object, address, settable); status != noErr) {
        return status;
    }
    if (!settable) {
        return kAudioHardwareIllegalOperationError;
    }
    // The selector is not looked at for the system object; this leans on the settable check to let
    // through only the default output.
    if (object == kAudioObjectSystemObject) {
        return setDefaultOutput(*server, value);
    }
    if (address.mSelector == kAudioDevicePropertyMute) {
        return setMute(*server->device(object), value);
    }
    return setVolume(*server->device(object), address.mElement, value);
}

OSStatus PulseAudioHardware::setDefaultOutput(const SoundServerSnapshot& server,
                                              const AudioPropertyValue& value) {
    // The value must hold exactly an unsigned 32-bit ID; another type counts as a wrong size.
    const auto* id = std::get_if<std::uint32_t>(&value);
    if (id == nullptr) {
        return kAudioHardwareBadPropertySizeError;
    }
    if (!server.connected) {
        return kAudioHardwareNotRunningError;
    }
    const auto* target = server.device(*id);
    if (target == nullptr || !target->isSink) {
        return kAudioHardwareBadDeviceError;
    }
    const auto reply = std::make_shared<CallReply>();
    // The name is copied because target points into the snapshot, and the reply may outlive both
    // when the server answers late.
    reply->merge = [mirror = mirror_.get(), name = target->name](pa_context*, CallReply&) {
        mirror->mergeDefaultSink(name);
    };
    return change(
        [name = target->name](pa_context* context, void* userdata) {
            return pa_context_set_default_sink(context, name.c_str(), replyWithSuccess, userdata);
        },
        reply);
}

OSStatus PulseAudioHardware::setVolume(const CachedDevice& device,
                                       AudioObjectPropertyElement element,
                                       const AudioPropertyValue& value) {
    float scalar = 0;
    if (const auto status = volumeScalarFrom(value, scalar); status != noErr) {
        return status;
    }
    // Starts from the cached levels, since the server is sent the volume of all channels at once
    // and the untouched ones must keep theirs.
    auto levels = device.volume;
    // The scalar is a share of the norm, rounded to the nearest step: 0.5 gives half the norm.
    const auto level = static_cast<std::uint32_t>(std::lround(scalar * soundServerVolumeNorm));
    if (element == 0) {
        std::fill(levels.begin(), levels.end(), level);
    } else {
        // Elements count channels from 1: element 2 changes levels[1]. Element 0, handled above,
        // stands for all of them.
        levels[element - 1] = level;
    }
    if (levels == device.volume) {
        return noErr; // already so: element 0 set every channel a moment ago
    }
    // The volume is captured by value, as the operation is started with a pointer to it. The last
    // argument puts the new levels into the mirror, so that a following write is compared with
    // them; it refers to locals and must not be kept beyond this call.
    return connection_->send(
        [index = device.index, volume = channelVolume(levels)](pa_context* context,
                                                               void* userdata) {
            return pa_context_set_sink_volume_by_index(context, index, &volume, replyWithSuccess,
                                                       userdata);
        },
        volumeWriteReply(device), [&] { mirror_->mergeVolume(device.id, levels); });
}

OSStatus PulseAudioHardware::setMute(const CachedDevice& device, const AudioPropertyValue& value) {
    const auto* flag = std::get_if<std::uint32_t>(&value);
    if (flag == nullptr) {
        return kAudioHardwareBadPropertySizeError;
    }
    // Any non-zero number mutes, so 1 and 5 ask for the same thing.
    const bool muted = *flag != 0;
    if (muted == device.muted) {
        return noErr;
    }
    return connection_->send(
        [index = device.index, muted](pa_context* context, void* userdata) {
            return pa_context_set_sink_mute_by_index(context, index, muted ? 1 : 0,
                                                     replyWithSuccess, userdata);
        },
        volumeWriteReply(device), [&] { mirror_->mergeMute(device.id, muted); });
}

// Makes the reply for a volume or mute write. Both outcomes reach the mirror through
// volumeWriteAnswered, whose last argument is true for a refusal. The hooks copy the ID and index
// because they may run after the caller's device is gone.
std::shared_ptr<CallReply> PulseAudioHardware::volumeWriteReply(const CachedDevice& device) const {
    const auto reply = std::make_shared<CallReply>();
    reply->merge = [mirror = mirror_.get(), id = device.id,
                    index = device.index](pa_context* context, CallReply&) {
        mirror->volumeWriteAnswered(context, id, index, false);
    };
    reply->onRefusal = [mirror = mirror_.get(), id = device.id,
                        index = device.index](pa_context* context) {
        mirror->volumeWriteAnswered(context, id, index, true);
    };
    return reply;
}

OSStatus PulseAudioHardware::addPropertyListenerBlock(AudioObjectID object,
                                                      const AudioObjectPropertyAddress& address,
                                                      MainLoop& queue,
                                                      AudioObjectPropertyListenerBlock block) {
    const auto server = mirror_->snapshot();
    // A null block passes this test on purpose of the order of errors: the registry then answers
    // it with kAudio_ParamError. The system object is accepted even while disconnected, so a
    // listener on it can be registered before the server is there.
    if (block && object != kAudioObjectSystemObject &&
        (!server->connected || server->device(object) == nullptr)) {
        return kAudioHardwareBadObjectError;
    }
    return listeners_.add(object, address, queue, std::move(block));
}

OSStatus PulseAudioHardware::removePropertyListenerBlock(
    AudioObjectID object, const AudioObjectPropertyAddress& address, MainLoop& queue,
    const AudioObjectPropertyListenerBlock& block) {
    return listeners_.remove(object, address, queue, block);
}

OSStatus PulseAudioHardware::createAggregateDevice(const AudioDictionary& description,
                                                   AudioObjectID& outDeviceID) {
    lastFailureReason_.clear();
    MultiOutputDescription wanted;
    if (const auto status = readMultiOutputDescription(description, wanted); status != noErr) {
        return status;
    }
    const auto server = mirror_->snapshot();
    if (!server->connected) {
        return kAudioHardwareNotRunningError;
    }
    // A missing member is refused here: one server would wait for it and then fail anyway.
    for (const auto& memberUID : wanted.memberUIDs) {
        if (server->sinkNamed(memberUID) == nullptr) {
            return kAudioHardwareBadDeviceError;
        }
    }
    // The UID becomes the name of the combined sink, so a sink that already has that name stands
    // in the way.
    if (server->sinkNamed(wanted.uid) != nullptr) {
        return kAudioHardwareIllegalOperationError;
    }
    const auto dialect = CombineModuleDialect::of(server->identity);
    // Said once for each server session, not for every device made in it.
    if (dialect.guessed && guessSaidInSession_ != server->session) {
        guessSaidInSession_ = server->session;
        logLine(filledIn(translated("SoundServer",
                                    "the sound server's version could not be read (\"%1\"); "
                                    "the multi-output device gets the arguments PulseAudio "
                                    "takes."),
                         {server->identity.said}));
    }
    // Members that sound earlier than others play through a delay stage of their own.
    auto memberNames = wanted.memberUIDs;
    std::vector<std::uint32_t> stages;
    // Declared before the first load and released on return, so the mirror counts the device as
    // being made through all loads and also through the clean-up after a failure.
    const MakingCombined making(*mirror_, wanted.uid);
    const auto unloadStages = [&] {
        for (const auto stage : stages) {
            unloadModule(stage);
        }
    };
    // With offsets 0, 200 and 120 the waits are 200, 0 and 80: the first and third member get a
    // stage and the second is used directly. Names are replaced in place, so a position means the
    // same member in both lists.
    for (std::size_t position = 0; position < memberNames.size(); ++position) {
        const auto wait = wanted.waitOfMemberMs(position);
        if (wait == 0) {
            continue;
        }
        const auto stageName = delayStageName(wanted.uid, position);
        const auto stageArguments =
            delayStageArguments(stageName, memberNames[position], wanted.uid, wait);
        if (!stageArguments) {
            unloadStages();
            return kAudio_ParamError;
        }
        std::uint32_t stage = PA_INVALID_INDEX;
        if (const auto status = loadModule(delayStageModuleName, *stageArguments, stage);
            status != noErr) {
            unloadStages();
            // A reason is present only when the server itself refused the load. After a timeout it
            // is empty, and the hint about the package would mislead.
            if (!lastFailureReason_.empty()) {
                lastFailureReason_ = translated(
                    "SoundServer", "the sound server could not make the delay that keeps the "
                                   "outputs in time (is the package ladspa-sdk installed?)");
            }
            return status;
        }
        stages.push_back(stage);
        memberNames[position] = stageName;
    }

    // The clock is one of the members, and each member was found in this same snapshot, so the
    // lookup gives a sink. Its rate becomes the rate passed for the combined sink.
    const auto arguments = combineModuleArguments(dialect, wanted.uid, wanted.name, memberNames,
                                                  server->sinkNamed(wanted.clockUID)->rate,
                                                  wanted.largestSyncOffsetMs());
    std::uint32_t combined = PA_INVALID_INDEX;
    const auto status =
        arguments ? loadModule(combineModuleName, *arguments, combined) : kAudio_ParamError;
    if (status != noErr) {
        unloadStages();
        return status;
    }
    // Loading yields only a module index, while the caller needs the ID of the sink that the
    // module made.
    const auto sink = findSinkOfModule(combined, wanted.uid);
    if (!sink) {
        // Taken down in the reverse order of making: the combined sink plays into the stages, so
        // it goes before them.
        unloadModule(combined);
        unloadStages();
        return kAudioHardwareUnspecifiedError;
    }
    outDeviceID = *sink;
    return noErr;
}

OSStatus PulseAudioHardware::loadModule(std::string_view name, const std::string& arguments,
                                        std::uint32_t& outModule) {
    const auto loaded = std::make_shared<CallReply>();
    // A load that answers after we stopped waiting made a module nobody owns: unload it then.
    loaded->merge = [](pa_context* context, CallReply& reply) {
        // mergeIfSucceeded calls this hook after releasing the mutex, so it can be locked here;
        // replyWithIndex has already stored the index.
        const std::lock_guard lock(reply.mutex);
        if (reply.abandoned) {
            // Nobody waits for this unload, so it gets no callback and its operation reference is
            // dropped at once.
            dropOperationReference(
                pa_context_unload_module(context, reply.index, nullptr, nullptr));
        }
    };
    if (const auto status = change(
            [module = std::string(name), &arguments](pa_context* context, void* userdata) {
                return pa_context_load_module(context, module.c_str(), arguments.c_str(),
                                              replyWithIndex, userdata);
            },
            loaded);
        status != noErr) {
        // Covers the gap the hook leaves: it may have run just before the timeout, seen a reply
        // not yet abandoned and kept the module.
        unloadIfLoadedMeanwhile(*loaded);
        return status;
    }
    outModule = loaded->index;
    return noErr;
}

// Finds the sink that the module owns and returns the ID the mirror gave it, or nothing. It asks
// at most two questions, each with the full callTimeout, so a slow server can hold the caller for
// both.
std::optional<AudioObjectID> PulseAudioHardware::findSinkOfModule(std::uint32_t module,
                                                                  const std::string& expectedName) {
    const auto ask = [&](const ServerConnection::StartOperation& start) {
        const auto reply = std::make_shared<CallReply>();
        reply->wantedModule = module;
        // Runs before the wait ends, so mergedID is set when the call returns noErr. The sink is
        // present, because success is recorded only together with it.
        reply->merge = [mirror = mirror_.get()](pa_context*, CallReply& answered) {
            answered.mergedID = mirror->mergeCreated(*answered.sink);
        };
        const auto status = connection_->call(start, reply, options_.callTimeout);
        return status == noErr ? std::optional(reply->mergedID) : std::nullopt;
    };
    // The sink is asked for by the name it was given; only when the server named it otherwise
    // does every sink have to be listed.
    if (const auto byName = ask([&expectedName](pa_context* context, void* userdata) {
            return pa_context_get_sink_info_by_name(context, expectedName.c_str(),
                                                    replyWithSinkOfModule, userdata);
        })) {
        return byName;
    }
    // The answer callback compares the owner module, so of the whole list only a sink made by this
    // module is taken.
    return ask([](pa_context* context, void* userdata) {
        return pa_context_get_sink_info_list(context, replyWithSinkOfModule, userdata);
    });
}

// Unloads a module whose load succeeded although the caller was told it failed. The index is
// copied under the lock, and the lock is released before unloadModule starts its own wait.
void PulseAudioHardware::unloadIfLoadedMeanwhile(CallReply& load) {
    std::uint32_t module = PA_INVALID_INDEX;
    {
        const std::lock_guard lock(load.mutex);
        if (load.succeeded) {
            module = load.index; // answered between the timeout and the merge
        }
    }
    if (module != PA_INVALID_INDEX) {
        unloadModule(module);
    }
}

// Goes through call and not change, so that a failed clean-up does not overwrite the reason
// recorded for the failure that led to it.
OSStatus PulseAudioHardware::unloadModule(std::uint32_t module) {
    return connection_->call(
        [module](pa_context* context, void* userdata) {
            return pa_context_unload_module(context, module, replyWithSuccess, userdata);
        },
        std::make_shared<CallReply>(), options_.callTimeout);
}

OSStatus PulseAudioHardware::destroyAggregateDevice(AudioObjectID device) {
    lastFailureReason_.clear();
    const auto server = mirror_->snapshot();
    // Without a connection no device counts as known, even if the snapshot still lists some.
    const auto* sink = server->connected ? server->device(device) : nullptr;
    if (sink == nullptr) {
        return kAudioHardwareBadObjectError;
    }
    const auto status = unloadOurModule(*sink, isOurCombineModule);
    // The stages go only after the combined sink is gone; if its unload was refused, it still
    // plays through them. The snapshot was taken before the unload and so still lists them.
    if (status == noErr) {
        // Now, not when the mirror hears of it: the program may be about to end. Each stage
        // may already be going that way, so a refusal here is no failure.
        for (const auto& stage : server->delayStages) {
            if (stage.stageOf == sink->name && stage.ownerModule != PA_INVALID_INDEX) {
                unloadModule(stage.ownerModule);
            }
        }
    }
    return status;
}

// Unloads the module behind a sink in two steps: it asks the server for the module's name and
// arguments, lets isOurs judge them, and only then sends the unload. The caller picks the test,
// for combined or for pipe sinks.
OSStatus PulseAudioHardware::unloadOurModule(const CachedDevice& sink,
                                             bool (*isOurs)(std::string_view, std::string_view)) {
    // A sink without an owner module has nothing that could be unloaded.
    if (!sink.isSink || sink.ownerModule == PA_INVALID_INDEX) {
        return kAudioHardwareIllegalOperationError;
    }
    // Only what a module loaded for us made may be unloaded through here.
    const auto module = std::make_shared<CallReply>();
    if (const auto status = connection_->call(
            [index = sink.ownerModule](pa_context* context, void* userdata) {
                return pa_context_get_module_info(context, index, replyWithModuleInfo, userdata);
            },
            module, options_.callTimeout);
        status != noErr) {
        return status;
    }
    if (!isOurs(module->moduleName, module->moduleArgument)) {
        return kAudioHardwareIllegalOperationError;
    }
    const auto unloaded = std::make_shared<CallReply>();
    // Runs before the wait ends, so after a successful return the mirror has already been told
    // that the device is gone.
    unloaded->merge = [mirror = mirror_.get(), device = sink.id](pa_context*, CallReply&) {
        mirror->mergeDestroyed(device);
    };
    return change(
        [index = sink.ownerModule](pa_context* context, void* userdata) {
            return pa_context_unload_module(context, index, replyWithSuccess, userdata);
        },
        unloaded);
}

OSStatus PulseAudioHardware::createPipeSink(const std::string& sinkName,
                                            const std::string& fifoPath) {
    lastFailureReason_.clear();
    const auto server = mirror_->snapshot();
    if (!server->connected) {
        return kAudioHardwareNotRunningError;
    }
    // One left by a run that ended without unloading it writes into a FIFO nobody may read.
    if (const auto* old = server->sinkNamed(sinkName)) {
        // A sink of this name that is not ours is refused by unloadOurModule, and that status ends
        // the attempt before anything is loaded.
        if (const auto status = unloadOurModule(*old, isOurPipeSinkModule); status != noErr) {
            return status;
        }
    }
    const auto arguments = pipeSinkArguments(server->identity, sinkName, fifoPath);
    if (!arguments) {
        return kAudio_ParamError;
    }
    std::uint32_t module = PA_INVALID_INDEX;
    if (const auto status = loadModule(pipeSinkModuleName, *arguments, module); status != noErr) {
        return status;
    }
    // The ID is not needed, but the search also merges the new sink into the mirror, where
    // destroyPipeSink later looks it up by name.
    if (!findSinkOfModule(module, sinkName)) {
        unloadModule(module);
        return kAudioHardwareUnspecifiedError;
    }
    return noErr;
}

SoundServerIdentity PulseAudioHardware::serverIdentity() const {
    return mirror_->snapshot()->identity;
}

OSStatus PulseAudioHardware::destroyPipeSink(const std::string& sinkName) {
    lastFailureReason_.clear();
    const auto server = mirror_->snapshot();
    // A lost connection and an unknown name give the same answer, kAudioHardwareBadObjectError.
    const auto* sink = server->connected ? server->sinkNamed(sinkName) : nullptr;
    return sink == nullptr ? kAudioHardwareBadObjectError
                           : unloadOurModule(*sink, isOurPipeSinkModule);
}

// Makes a waiting call and keeps the server's own words when it refuses. Callers clear
// lastFailureReason_ beforehand, so an empty text after a failure means that no refusal was
// recorded.
OSStatus PulseAudioHardware::change(const std::function<pa_operation*(pa_context*, void*)>& start,
                                    const std::shared_ptr<CallReply>& reply) {
    const auto status = connection_->call(start, reply, options_.callTimeout);
    if (status != noErr) {
        // After a timeout the server's thread may still be writing to the reply, hence the lock.
        // Testing done keeps an error that belongs to an unfinished operation from being taken as
        // the reason.
        const std::lock_guard lock(reply->mutex);
        if (reply->done && reply->error != 0) {
            lastFailureReason_ = pa_strerror(reply->error);
        }
    }
    return status;
}

} // namespace echomesh
