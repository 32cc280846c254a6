#pragma once

#include "Runtime/MediaPlayers.h"

#include <QDBusConnection>

namespace echomesh {

// The session's media players through MPRIS (org.mpris.MediaPlayer2.* on the session bus).
// Each call waits a short, bounded time for a player: one that does not answer is left as it is.
class MprisPlayers final : public MediaPlayers {
  public:
    explicit MprisPlayers(QDBusConnection bus = QDBusConnection::sessionBus()) : bus_(bus) {}

    std::vector<std::string> pausePlaying() override;
    void play(const std::vector<std::string>& players) override;

  private:
    QDBusConnection bus_;
};

} // namespace echomesh
