#pragma once

#include "Runtime/MainLoop.h"
#include "Runtime/ObserverList.h"
#include "Runtime/Translation.h"
#include "Services/Snapcast/SnapcastLink.h"
#include "Services/Snapcast/SnapcastProtocol.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace echomesh {

// The control connection to one Snapcast server: keeps its players, groups and streams
// current, and sends the program's changes. A server that does not answer in time, sends a
// message too long or closes the connection is connected again, waiting longer each time.
// Main thread only.
class SnapcastControl {
  public:
    struct Endpoint {
        std::string host;
        std::uint16_t port = 1705;

        friend bool operator==(const Endpoint&, const Endpoint&) = default;
    };
    // The server's words for a failed request; none when it succeeded. Also called when the
    // connection ended before the answer came.
    using Done = std::function<void(std::optional<std::string>)>;

    static constexpr auto answerWait = std::chrono::seconds(3);
    static constexpr auto firstRetry = std::chrono::milliseconds(500);
    static constexpr auto longestRetry = std::chrono::seconds(30);

    static constexpr const char* notAnsweringDescription = ECHOMESH_TRANSLATABLE(
        "Snapcast", "the Snapcast server at %1 did not answer within 3 seconds");
    static constexpr const char* tooLongDescription = ECHOMESH_TRANSLATABLE(
        "Snapcast", "the Snapcast server at %1 sent a message longer than 4 MiB");

    SnapcastControl(SnapcastLink& link, MainLoop& loop);
    ~SnapcastControl();
    SnapcastControl(const SnapcastControl&) = delete;
    SnapcastControl& operator=(const SnapcastControl&) = delete;

    // Connects to `endpoint`, and keeps connecting until `stop()`.
    void start(Endpoint endpoint);
    void stop();
    bool started() const { return endpoint_.has_value(); }
    // "host:port" of the server while started; empty otherwise.
    std::string endpointText() const;

    // Whether the server's status is known: connected, and its status read.
    bool ready() const { return ready_; }
    // What the server said last; empty while it was never ready, the last known picture (with
    // every player disconnected) after the connection ended.
    const SnapcastServerStatus& status() const { return status_; }
    // Whether every request sent has been answered.
    bool idle() const { return pending_.empty(); }
    // Why the server is not ready, in words; none while it is, or before the first try ended.
    const std::optional<std::string>& problem() const { return problem_; }

    void setVolume(const std::string& clientID, int percent, bool muted, Done done = {});
    void setLatency(const std::string& clientID, int latencyMs, Done done = {});
    void setStream(const std::string& groupID, const std::string& streamID, Done done = {});

    // Runs after every change of `ready()`, `status()` or `problem()`.
    ObserverList<>::Token addObserver(ObserverList<>::Observer observer) {
        return observers_.add(std::move(observer));
    }
    void removeObserver(ObserverList<>::Token token) { observers_.remove(token); }

  private:
    struct Pending {
        // What the status becomes once the server says yes: it tells only the others.
        std::optional<SnapcastNotification> onSuccess;
        Done done;
    };

    void connect();
    void connected();
    void received(std::string_view bytes);
    void handleLine(std::string_view line);
    void handleAnswer(const SnapcastAnswer& answer);
    // Ends the connection for `why`, and tries again later.
    void fail(std::string why);
    void send(std::string request, std::optional<SnapcastNotification> onSuccess, Done done);
    void changed();

    SnapcastLink& link_;
    MainLoop& loop_;
    std::optional<Endpoint> endpoint_;
    bool linkOpen_ = false;
    bool ready_ = false;
    SnapcastServerStatus status_;
    std::optional<std::string> problem_;
    std::string buffer_;
    std::int64_t nextID_ = 1;
    std::int64_t statusRequestID_ = 0;
    std::map<std::int64_t, Pending> pending_;
    MainLoop::Duration retry_ = firstRetry;
    // Bumped on every connection and stop: timers of an older one find it changed and do nothing.
    std::uint64_t generation_ = 0;
    std::shared_ptr<SnapcastControl*> lifetime_ = std::make_shared<SnapcastControl*>(this);
    ObserverList<> observers_;
};

} // namespace echomesh
