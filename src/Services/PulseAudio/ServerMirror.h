#pragma once

#include "Services/PropertyListenerRegistry.h"
#include "Services/PulseAudio/ServerConnection.h"
#include "Services/SoundServer/SoundServerCache.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace echomesh {

// The program's copy of the server: the subscription keeps it current on the server's thread,
// each change is published as an immutable snapshot for the main thread's reads, and what
// changed between two snapshots is told to the listeners.
class ServerMirror final : public ServerConnection::Listener {
  public:
    explicit ServerMirror(PropertyListenerRegistry& listeners) : listeners_(listeners) {}

    // Any thread.
    std::shared_ptr<const SoundServerSnapshot> snapshot() const;
    bool waitUntilConnected(std::chrono::milliseconds timeout) const;

    // Server thread, from the answers to the program's own writes.
    AudioObjectID mergeCreated(CachedDevice sink);
    void mergeVolume(AudioObjectID id, std::vector<std::uint32_t> volume);
    void mergeMute(AudioObjectID id, bool muted);
    // The server answered one volume write; a refused one makes the sink be asked again.
    void volumeWriteAnswered(pa_context* context, AudioObjectID id, std::uint32_t sinkIndex,
                             bool refused);
    void mergeDefaultSink(std::string name);
    void mergeDestroyed(AudioObjectID id);

    // Main thread: the delay stages of a combined sink that is being made are not orphans
    // while it does not exist yet.
    void makingCombined(const std::string& name);
    void madeCombined(const std::string& name);

    void connected(pa_context* context) override;
    void lost() override;
    void event(pa_context* context, pa_subscription_event_type_t type,
               std::uint32_t index) override;
    // Whoever gave up on the server looks again: what it could not do may be done now.
    void answersAgain() override;

  private:
    void learn(CachedDevice device);
    // One of the first lists is complete; with the last one the server counts as connected.
    void listDone();
    void publish();
    // At the start of a session and whenever a sink goes.
    void unloadOrphanedDelayStages(pa_context* context);
    // Asks whether the module of a sink with a stage's mark is one we load; if so it is
    // remembered, and unloaded at once when `unload`.
    void checkDelayStageModule(pa_context* context, std::uint32_t module, bool unload);
    static void onStageModuleInfo(pa_context* context, const pa_module_info* info, int eol,
                                  void* userdata);
    void report(const SoundServerChanges& changes);

    static void onSinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* userdata);
    static void onSourceInfo(pa_context* context, const pa_source_info* info, int eol,
                             void* userdata);
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* userdata);
    static void onCardInfo(pa_context* context, const pa_card_info* info, int eol, void* userdata);

    PropertyListenerRegistry& listeners_;
    // Replies from any other context are stale and ignored.
    pa_context* context_ = nullptr;
    // The current connection's number once its first lists are read; 0 before.
    std::uint32_t session_ = 0;
    std::uint32_t lastSession_ = 0;
    int pendingLists_ = 0;
    SoundServerCache cache_;
    std::mutex makingMutex_;
    std::set<std::string, std::less<>> making_;
    // Whether the module of a sink with a stage's mark is one of ours, once asked (server
    // thread): a stage whose member went is unloaded without asking first, as every
    // millisecond it stays its sound may go elsewhere.
    std::map<std::uint32_t, bool> stageModules_;
    std::set<std::uint32_t> stageModulesToUnload_;

    mutable std::mutex snapshotMutex_;
    mutable std::condition_variable connectedChanged_;
    std::shared_ptr<const SoundServerSnapshot> snapshot_ = cache_.snapshot(0);
};

} // namespace echomesh
