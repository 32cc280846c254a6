#pragma once

#include "HardwareTypes/AudioHardwareTypes.h"

#include <cstdint>
#include <string>

namespace echomesh {

// The output that stands for every Snapcast player in a mix: a sink of the sound server whose
// sound the Snapcast server sends to the players.
class PlayerFeed {
  public:
    PlayerFeed() = default;
    PlayerFeed(const PlayerFeed&) = delete;
    PlayerFeed& operator=(const PlayerFeed&) = delete;
    virtual ~PlayerFeed() = default;

    // Makes the feed's sink where it is missing; noErr with its UID, or the status of the
    // failure, with words for it in `lastFailureReason()`.
    virtual OSStatus prepare(std::string& outSinkUID) = 0;
    // The UID the feed's sink has: never one of the outputs to list.
    virtual std::string sinkUID() const = 0;
    // How much later than the feed's sink the players sound, with no latency of their own: the
    // Snapcast server's buffer and what waits on the way to it.
    virtual std::uint32_t playerDelayMs() const = 0;
    // The Snapcast stream that plays the feed.
    virtual std::string streamID() const = 0;
    virtual std::string lastFailureReason() const = 0;
};

} // namespace echomesh
