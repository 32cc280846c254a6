#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace echomesh {

// A byte stream to a Snapcast server's control port. Main thread only; the handlers run on the
// main loop, never inside a call of the link.
class SnapcastLink {
  public:
    struct Handlers {
        std::function<void()> connected;
        std::function<void(std::string_view)> received;
        // The connection failed or ended; the words say why.
        std::function<void(std::string)> closed;
    };

    SnapcastLink() = default;
    SnapcastLink(const SnapcastLink&) = delete;
    SnapcastLink& operator=(const SnapcastLink&) = delete;
    virtual ~SnapcastLink() = default;

    // Connects, ending any connection there was; `connected` or `closed` follows.
    virtual void open(const std::string& host, std::uint16_t port, Handlers handlers) = 0;
    virtual void send(std::string_view bytes) = 0;
    // Ends the connection; no handler of it runs afterwards.
    virtual void close() = 0;
};

} // namespace echomesh
