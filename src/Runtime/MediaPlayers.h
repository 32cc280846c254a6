#pragma once

#include <string>
#include <vector>

namespace echomesh {

// The desktop's media players, as far as they let themselves be paused: a measurement listens
// to the room, and music playing meanwhile would drown it.
class MediaPlayers {
  public:
    MediaPlayers() = default;
    MediaPlayers(const MediaPlayers&) = delete;
    MediaPlayers& operator=(const MediaPlayers&) = delete;
    virtual ~MediaPlayers() = default;

    // Pauses every player that is playing, and names those it paused.
    virtual std::vector<std::string> pausePlaying() = 0;
    // Lets these players play again.
    virtual void play(const std::vector<std::string>& players) = 0;
};

// A desktop without players to pause: the room's quiet is up to the user.
class NoMediaPlayers final : public MediaPlayers {
  public:
    std::vector<std::string> pausePlaying() override { return {}; }
    void play(const std::vector<std::string>&) override {}
};

} // namespace echomesh
