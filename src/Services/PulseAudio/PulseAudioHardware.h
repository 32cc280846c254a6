#pragma once

#include "Services/AudioHardware.h"
#include "Services/PropertyListenerRegistry.h"
#include "Services/SoundServer/SoundServerIdentity.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct pa_context;
struct pa_operation;

namespace echomesh {

struct CachedDevice;
struct CallReply;
struct SoundServerSnapshot;
class ServerConnection;
class ServerMirror;

// The audio hardware layer over the sound server (PulseAudio, or PipeWire's PulseAudio server).
// Sinks are output devices, non-monitor sources input devices; the combine module makes the
// multi-output device. Reads are answered from the mirror of the server's state, so they never
// wait for the server; writes wait for its answer, but never longer than `callTimeout`, except
// volumes: they show in reads at once and go to the server without waiting, and one the server
// refuses is read back from it. The
// connection is remade by itself when the server goes away and comes back, and every such
// change is reported as a device-list change.
class PulseAudioHardware final : public AudioHardware {
  public:
    struct Options {
        // The server to use; empty for the user's own (PULSE_SERVER or the default socket).
        std::string server;
        std::chrono::milliseconds callTimeout{1000};
        std::chrono::milliseconds reconnectDelay{500};
    };

    PulseAudioHardware();
    explicit PulseAudioHardware(Options options);
    ~PulseAudioHardware() override;

    // Whether the server is connected and its devices have been read.
    bool isConnected() const;
    // Waits until the server is connected and read, at most `timeout`; says whether it is.
    bool waitUntilConnected(std::chrono::milliseconds timeout) const;

    OSStatus getPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                 std::uint32_t& outSize) override;
    OSStatus getPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                             AudioPropertyValue& outValue) override;
    OSStatus setPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                             const AudioPropertyValue& value) override;
    OSStatus isPropertySettable(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                bool& outSettable) override;
    OSStatus addPropertyListenerBlock(AudioObjectID object,
                                      const AudioObjectPropertyAddress& address, MainLoop& queue,
                                      AudioObjectPropertyListenerBlock block) override;
    OSStatus removePropertyListenerBlock(AudioObjectID object,
                                         const AudioObjectPropertyAddress& address, MainLoop& queue,
                                         const AudioObjectPropertyListenerBlock& block) override;
    OSStatus createAggregateDevice(const AudioDictionary& description,
                                   AudioObjectID& outDeviceID) override;
    OSStatus destroyAggregateDevice(AudioObjectID device) override;
    std::string lastFailureReason() const override { return lastFailureReason_; }

    // The feed of the speakers in other rooms: a sink named `sinkName` that writes into the
    // FIFO at `fifoPath`, made anew (one of ours by that name is unloaded first). A sink of
    // that name that is not ours is refused with 'nope', a name or path that is not plain with
    // -50.
    OSStatus createPipeSink(const std::string& sinkName, const std::string& fifoPath);
    // Unloads our pipe sink of that name; '!obj' where there is none.
    OSStatus destroyPipeSink(const std::string& sinkName);
    // Which server answers; unknown while none does.
    SoundServerIdentity serverIdentity() const;

  private:
    OSStatus setDefaultOutput(const SoundServerSnapshot& server, const AudioPropertyValue& value);
    OSStatus setVolume(const CachedDevice& device, AudioObjectPropertyElement element,
                       const AudioPropertyValue& value);
    OSStatus setMute(const CachedDevice& device, const AudioPropertyValue& value);
    // Nobody waits for a volume or a mute: reads show it at once, and a refusal brings the
    // server's back.
    std::shared_ptr<CallReply> volumeWriteReply(const CachedDevice& device) const;
    // The sink that the module made, merged into the mirror; none when it cannot be found.
    std::optional<AudioObjectID> findSinkOfModule(std::uint32_t module,
                                                  const std::string& expectedName);
    // Loads a module, waiting at most `callTimeout`; one that answers later is unloaded.
    OSStatus loadModule(std::string_view name, const std::string& arguments,
                        std::uint32_t& outModule);
    OSStatus unloadModule(std::uint32_t module);
    // Unloads the module that made `sink`, where `isOurs` says from its name and arguments that
    // it is one this program loaded ('nope' otherwise).
    OSStatus unloadOurModule(const CachedDevice& sink,
                             bool (*isOurs)(std::string_view, std::string_view));
    // A call that changes the setup; where the server refuses it, its reason is kept.
    OSStatus change(const std::function<pa_operation*(pa_context*, void*)>& start,
                    const std::shared_ptr<CallReply>& reply);
    // After a load that was given up on: unloads the module if the answer came just too late
    // for the server thread to see that nobody waits any more.
    void unloadIfLoadedMeanwhile(CallReply& load);

    Options options_;
    PropertyListenerRegistry listeners_;
    std::unique_ptr<ServerMirror> mirror_;
    // Last, so that the server's thread stops before what it feeds goes.
    std::unique_ptr<ServerConnection> connection_;
    // Main thread only.
    std::string lastFailureReason_;
    // The connection in which the log heard that the server's version could not be read.
    std::uint32_t guessSaidInSession_ = 0;
};

} // namespace echomesh
