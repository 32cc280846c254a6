/*
 * Keeps one line-based connection to a Snapcast server alive and mirrors the server's state from
 * it. start() opens the link, a status request goes out once it is connected, and the answer to
 * that request makes the object ready; from then on notifications and successful requests edit
 * status_. Received bytes gather in buffer_ and are cut into lines, and each answer finds its
 * request in pending_ by id. Failures end in fail(), which closes the link, tells the waiting
 * requests why and schedules another connect(). The callbacks given to the link and the loop act
 * only while lifetime_ lives and generation_ is still the one they captured.
 */
#include "Services/Snapcast/SnapcastControl.h"

#include "Runtime/ProgramLog.h"

#include <algorithm>

namespace echomesh {

namespace {

constexpr const char* notConnectedDescription =
    ECHOMESH_TRANSLATABLE("Snapcast", "not connected to the Snapcast server");

} // namespace

SnapcastControl::SnapcastControl(SnapcastLink& link, MainLoop& loop) : link_(link), loop_(loop) {}

SnapcastControl::~SnapcastControl() {
    // Goes first, so that a handler or timer still held elsewhere finds nothing to lock and leaves
    // the dying object alone.
    lifetime_.reset();
    if (linkOpen_) {
        link_.close();
    }
}

void SnapcastControl::start(Endpoint endpoint) {
    // The same endpoint again keeps the running connection, or the running wait for the next try,
    // as it is.
    if (endpoint_ == endpoint) {
        return;
    }
    stop();
    endpoint_ = std::move(endpoint);
    retry_ = firstRetry;
    connect();
}

void SnapcastControl::stop() {
    ++generation_;
    if (linkOpen_) {
        link_.close();
        linkOpen_ = false;
    }
    endpoint_.reset();
    // Taken out of the member before any callback runs: a callback may call back into this object
    // and change pending_, which would upset a loop over it.
    auto pending = std::exchange(pending_, {});
    // Read before the fields are cleared. The first start() also comes through here, and with
    // nothing known yet it tells the observers nothing.
    const bool wasSomething = ready_ || problem_ || !status_.clients.empty();
    ready_ = false;
    problem_.reset();
    status_ = {};
    buffer_.clear();
    for (auto& [id, request] : pending) {
        if (request.done) {
            request.done(translated("Snapcast", notConnectedDescription));
        }
    }
    if (wasSomething) {
        changed();
    }
}

void SnapcastControl::connect() {
    const auto generation = ++generation_;
    buffer_.clear();
    linkOpen_ = true;
    std::weak_ptr<SnapcastControl*> alive = lifetime_;
    // Yields the object only if it still exists and no later connect(), stop() or fail() has
    // raised the number, so late events of an old connection fall away.
    const auto current = [alive, generation]() -> SnapcastControl* {
        const auto self = alive.lock();
        return self && (*self)->generation_ == generation ? *self : nullptr;
    };
    link_.open(endpoint_->host, endpoint_->port,
               SnapcastLink::Handlers{[current] {
                                          if (auto* self = current()) {
                                              self->connected();
                                          }
                                      },
                                      [current](std::string_view bytes) {
                                          if (auto* self = current()) {
                                              self->received(bytes);
                                          }
                                      },
                                      [current](std::string why) {
                                          if (auto* self = current()) {
                                              // The link has ended by itself; clearing the flag
                                              // first keeps fail() from closing it again.
                                              self->linkOpen_ = false;
                                              self->fail(std::move(why));
                                          }
                                      }});
}

void SnapcastControl::connected() {
    // Must be set before send(), which lets a request through ahead of ready_ only when nextID_
    // equals this id.
    statusRequestID_ = nextID_;
    send(snapcastStatusRequest(nextID_), std::nullopt, {});
}

void SnapcastControl::received(std::string_view bytes) {
    buffer_.append(bytes);
    std::size_t start = 0;
    // Handles the complete lines and keeps the rest for the next bytes. With {"id":1}\r\n{"i in
    // the buffer, the first 8 characters are handled without their \r, 10 are erased, and {"i
    // stays.
    for (auto end = buffer_.find('\n', start); end != std::string::npos;
         end = buffer_.find('\n', start)) {
        auto line = std::string_view(buffer_).substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const auto generation = generation_;
        handleLine(line);
        if (generation != generation_) {
            return; // the line ended this connection, and its buffer with it
        }
        start = end + 1;
    }
    buffer_.erase(0, start);
    // Measures just the unfinished tail. Without this a server that never ends its line would make
    // the buffer grow without limit; a complete line that is too long is refused by
    // readSnapcastMessage() instead.
    if (buffer_.size() > longestSnapcastMessage) {
        fail(filledIn(translated("Snapcast", tooLongDescription), {endpointText()}));
    }
}

void SnapcastControl::handleLine(std::string_view line) {
    const auto message = readSnapcastMessage(line);
    if (!message) {
        return; // not for us, or unreadable: an answer it was stays unanswered, and times out
    }
    if (const auto* answer = std::get_if<SnapcastAnswer>(&*message)) {
        // Notifications that come before the status are dropped: the status still to come is the
        // whole picture.
        handleAnswer(*answer);
    } else if (ready_ && applyNotification(status_, std::get<SnapcastNotification>(*message))) {
        changed();
    }
}

void SnapcastControl::handleAnswer(const SnapcastAnswer& answer) {
    const auto found = pending_.find(answer.id);
    if (found == pending_.end()) {
        return;
    }
    // Moved out and erased before observers or `done` run, as either may send another request and
    // so change pending_.
    auto request = std::move(found->second);
    pending_.erase(found);
    if (answer.id == statusRequestID_) {
        if (!answer.status) {
            fail(filledIn(translated("Snapcast", "the Snapcast server at %1 did not give its "
                                                 "status (%2)"),
                          {endpointText(), answer.error.value_or("")}));
            return;
        }
        status_ = *answer.status;
        ready_ = true;
        problem_.reset();
        // Reset only once a status was read, not on connecting: a server that accepts connections
        // but never answers is still tried at growing intervals.
        retry_ = firstRetry;
        changed();
        return;
    }
    // Observers hear of the change before `done` runs, and both find status_ already updated. A
    // refused request leaves status_ as it was.
    if (!answer.error && request.onSuccess && applyNotification(status_, *request.onSuccess)) {
        changed();
    }
    if (request.done) {
        request.done(answer.error);
    }
}

void SnapcastControl::fail(std::string why) {
    if (!endpoint_) {
        return;
    }
    // Also silences the answer timers of the other waiting requests: the first to run out ends the
    // connection, the rest find another number.
    ++generation_;
    if (linkOpen_) {
        link_.close();
        linkOpen_ = false;
    }
    // problem_ outlives the retries until a status is read, so a server that stays away for the
    // same reason is logged once, not at every try.
    if (problem_ != why) {
        logLine(why);
    }
    auto pending = std::exchange(pending_, {});
    ready_ = false;
    problem_ = std::move(why);
    buffer_.clear();
    // What the server knew stays listed, but none of it plays until it is back.
    for (auto& client : status_.clients) {
        client.connected = false;
    }
    changed();
    for (auto& [id, request] : pending) {
        if (request.done) {
            request.done(problem_);
        }
    }
    const auto generation = generation_;
    std::weak_ptr<SnapcastControl*> alive = lifetime_;
    loop_.postAfter(retry_, [alive, generation] {
        const auto self = alive.lock();
        if (self && (*self)->generation_ == generation && (*self)->endpoint_) {
            (*self)->connect();
        }
    });
    // Doubled after the timer is set, so the waits run 500 ms, 1, 2, 4, 8, 16 and then 30 s, where
    // 32 is cut to the limit.
    retry_ = std::min<MainLoop::Duration>(retry_ * 2, longestRetry);
}

void SnapcastControl::send(std::string request, std::optional<SnapcastNotification> onSuccess,
                           Done done) {
    const bool isStatus = nextID_ == statusRequestID_;
    if (!linkOpen_ || (!ready_ && !isStatus)) {
        if (done) {
            // A request that cannot go out is answered at once, before send() returns, and uses up
            // no id.
            done(problem_.value_or(translated("Snapcast", notConnectedDescription)));
        }
        return;
    }
    // The callers have already written this same nextID_ into the request text, so nothing may
    // advance it between building a request and this line.
    const auto id = nextID_++;
    link_.send(request + "\r\n");
    pending_.emplace(id, Pending{std::move(onSuccess), std::move(done)});
    const auto generation = generation_;
    std::weak_ptr<SnapcastControl*> alive = lifetime_;
    // The timer is not cancelled when the answer comes; it finds the id gone from pending_. Ids
    // only count up, so it cannot mistake a later request for its own. A single unanswered request
    // ends the whole connection.
    loop_.postAfter(answerWait, [alive, generation, id] {
        const auto self = alive.lock();
        if (self && (*self)->generation_ == generation && (*self)->pending_.contains(id)) {
            (*self)->fail(filledIn(translated("Snapcast", notAnsweringDescription),
                                   {(*self)->endpointText()}));
        }
    });
}

void SnapcastControl::setVolume(const std::string& clientID, int percent, bool muted, Done done) {
    // The clamped value is both sent and later noted in status_: asking for 130 sends 100 and
    // shows 100.
    percent = std::clamp(percent, 0, 100);
    send(snapcastVolumeRequest(nextID_, clientID, percent, muted),
         snapcast::VolumeChanged{clientID, percent, muted}, std::move(done));
}

void SnapcastControl::setLatency(const std::string& clientID, int latencyMs, Done done) {
    send(snapcastLatencyRequest(nextID_, clientID, latencyMs),
         snapcast::LatencyChanged{clientID, latencyMs}, std::move(done));
}

void SnapcastControl::setStream(const std::string& groupID, const std::string& streamID,
                                Done done) {
    send(snapcastStreamRequest(nextID_, groupID, streamID),
         snapcast::StreamChanged{groupID, streamID}, std::move(done));
}

void SnapcastControl::changed() {
    observers_.notify();
}

std::string SnapcastControl::endpointText() const {
    if (!endpoint_) {
        return {};
    }
    return endpoint_->host + ":" + std::to_string(endpoint_->port);
}

} // namespace echomesh
