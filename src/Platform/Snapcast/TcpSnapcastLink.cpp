/*
 * Carries the Snapcast control connection over a TCP socket and passes what happens on it to the
 * handlers given to open(). A connection ends in two ways: close() is silent, while closeWith(),
 * used for errors and the connect timeout, tells the closed handler why. Handlers may close or
 * reopen the link from inside a call, so each is copied or moved out before it runs.
 */
#include "Platform/Snapcast/TcpSnapcastLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace echomesh {

TcpSnapcastLink::TcpSnapcastLink() {
    connectTimer_.setSingleShot(true);
    QObject::connect(&connectTimer_, &QTimer::timeout, &socket_, [this] {
        closeWith(QCoreApplication::translate("Snapcast", "the Snapcast server did not answer "
                                                          "the connection within 3 seconds")
                      .toStdString());
    });
    QObject::connect(&socket_, &QTcpSocket::connected, &socket_, [this] {
        // Left running, the timer would cut a working connection after 3 seconds.
        connectTimer_.stop();
        // A copy: the handler may close the link, and its handlers with it.
        if (const auto connected = handlers_.connected) {
            connected();
        }
    });
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] {
        // Whatever has come, in pieces the control connection bounds.
        while (socket_.bytesAvailable() > 0) {
            const auto bytes = socket_.read(64 * 1024);
            const auto received = handlers_.received;
            if (bytes.isEmpty() || !received) {
                return;
            }
            received(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            if (socket_.state() != QAbstractSocket::ConnectedState) {
                return; // closed by what it read
            }
        }
    });
    // The server closing the connection arrives here too, as Qt reports that as an error.
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, &socket_,
                     [this] { closeWith(socket_.errorString().toStdString()); });
}

TcpSnapcastLink::~TcpSnapcastLink() {
    close();
}

void TcpSnapcastLink::open(const std::string& host, std::uint16_t port, Handlers handlers) {
    // An earlier connection is dropped without a word to its handlers.
    close();
    handlers_ = std::move(handlers);
    connectTimer_.start(connectWaitMs);
    socket_.connectToHost(QString::fromStdString(host), port);
}

void TcpSnapcastLink::send(std::string_view bytes) {
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void TcpSnapcastLink::close() {
    // Cleared before the abort, so that no signal it causes reaches a handler.
    handlers_ = {};
    connectTimer_.stop();
    socket_.abort();
}

void TcpSnapcastLink::settle(const std::function<bool()>& answered, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // Ends early when the connection is lost, as no answer can come then.
    while (!answered() && socket_.state() == QAbstractSocket::ConnectedState &&
           timer.elapsed() < milliseconds) {
        socket_.flush();
        // Reading emits readyRead, whose handler hands the answers on.
        socket_.waitForReadyRead(
            static_cast<int>(std::max<qint64>(1, milliseconds - timer.elapsed())));
    }
}

void TcpSnapcastLink::closeWith(std::string why) {
    // Taken out first because close() empties handlers_. It is called last, so a connection it
    // opens is not closed again here.
    auto closed = std::move(handlers_.closed);
    close();
    if (closed) {
        closed(std::move(why));
    }
}

} // namespace echomesh
