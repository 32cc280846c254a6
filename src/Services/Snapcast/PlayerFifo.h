#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace echomesh {

// The FIFO between the feed's sink and the Snapcast server: in a folder of the user's own
// (0700), itself 0600, never reached through a link. Held open while it lives, so that the size
// it is given holds for the sink and the server alike.
class PlayerFifo {
  public:
    // What waits in the FIFO is sound the players hear late: 16 KiB is 85 ms at 48 kHz, 16-bit
    // stereo, and enough for the sink's writes.
    static constexpr int size = 16 * 1024;

    // $XDG_RUNTIME_DIR/echomesh/other-rooms.fifo; none without a runtime folder.
    static std::optional<std::filesystem::path> defaultPath();

    // Makes the FIFO at `path`, replacing whatever else is there (a file, a link, a FIFO of a run
    // that ended), and opens it; none with the words why in `outWhy`.
    static std::unique_ptr<PlayerFifo> make(const std::filesystem::path& path, std::string& outWhy);
    ~PlayerFifo();
    PlayerFifo(const PlayerFifo&) = delete;
    PlayerFifo& operator=(const PlayerFifo&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Gives the FIFO its size again; says whether the system took it.
    bool keepSize() const;

  private:
    PlayerFifo(std::filesystem::path path, int descriptor)
        : path_(std::move(path)), descriptor_(descriptor) {}

    std::filesystem::path path_;
    int descriptor_ = -1;
};

} // namespace echomesh
