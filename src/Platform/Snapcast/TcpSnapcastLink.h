#pragma once

#include "Services/Snapcast/SnapcastLink.h"

#include <QTcpSocket>
#include <QTimer>
#include <functional>

namespace echomesh {

// The control connection over TCP, on Qt's event loop: nothing here waits.
class TcpSnapcastLink final : public SnapcastLink {
  public:
    // A host that neither takes nor refuses the connection in this time counts as gone.
    static constexpr int connectWaitMs = 3000;

    TcpSnapcastLink();
    ~TcpSnapcastLink() override;

    void open(const std::string& host, std::uint16_t port, Handlers handlers) override;
    void send(std::string_view bytes) override;
    void close() override;

    // At the program's end: sends what waits and reads the answers, until `answered` holds
    // or `milliseconds` have passed, so that what is given back reaches the server.
    void settle(const std::function<bool()>& answered, int milliseconds);

  private:
    void closeWith(std::string why);

    QTcpSocket socket_;
    QTimer connectTimer_;
    Handlers handlers_;
};

} // namespace echomesh
