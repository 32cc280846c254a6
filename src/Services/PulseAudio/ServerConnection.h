#pragma once

#include "Services/PulseAudio/BoundedCall.h"
#include "Services/PulseAudio/PulseHandles.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace echomesh {

// The connection to the sound server on libpulse's own thread: made at construction, remade
// on a timer whenever it fails or ends, never autospawning a server. What the server says
// goes to the listener on that thread; the main thread asks through bounded calls.
class ServerConnection {
  public:
    // Called on the server's thread with its lock held.
    class Listener {
      public:
        // The context is ready: subscribe and read the server.
        virtual void connected(pa_context* context) = 0;
        // The connection failed or ended; a new one is on its way.
        virtual void lost() = 0;
        virtual void event(pa_context* context, pa_subscription_event_type_t type,
                           std::uint32_t index) = 0;
        // A call was answered after its caller gave up: the server answers again.
        virtual void answersAgain() = 0;

      protected:
        ~Listener() = default;
    };

    // Starts the question on the context with the given user data; null when it cannot start.
    using StartOperation = std::function<pa_operation*(pa_context*, void*)>;

    ServerConnection(std::string server, std::chrono::milliseconds reconnectDelay,
                     Listener& listener);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // From the main thread: asks and waits for the answer, at most `timeout`. 'stop' when the
    // server is not connected or does not answer in time.
    OSStatus call(const StartOperation& start, const std::shared_ptr<CallReply>& reply,
                  std::chrono::milliseconds timeout);
    // From the main thread: asks without waiting; the reply's merge or refusal handler takes the
    // answer. `onQueued` runs once the question is on its way, before any answer can come.
    // 'stop' when the server is not connected.
    OSStatus send(const StartOperation& start, const std::shared_ptr<CallReply>& reply,
                  const std::function<void()>& onQueued = {});

  private:
    pa_mainloop_api* api();
    void connect();
    void scheduleReconnect();
    void lose();
    static void onReconnectTimer(pa_mainloop_api* api, pa_time_event* event, const timeval*,
                                 void* userdata);
    static void onContextState(pa_context* context, void* userdata);
    static void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                        void* userdata);

    std::string server_;
    std::chrono::milliseconds reconnectDelay_;
    Listener& listener_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    OwnedContext context_;
    pa_time_event* reconnectTimer_ = nullptr;
};

} // namespace echomesh
