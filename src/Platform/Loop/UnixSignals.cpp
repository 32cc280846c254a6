/*
 * Carries Unix signals into Qt's event loop over a socket pair. The handler writes the signal's
 * number as one byte, the notifier wakes at the other end, and readSignal() emits once for each
 * byte.
 */
#include "Platform/Loop/UnixSignals.h"

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace echomesh {

namespace {

// The handler may only write to a descriptor.
int writeEnd = -1;

} // namespace

UnixSignals::UnixSignals(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent) {
    // Non-blocking at both ends: the handler cannot hang on a full buffer, and the read loop ends
    // once the socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) {
        return;
    }
    // Set before the handlers are installed, so that the first signal already has somewhere to go.
    writeEnd = fds_[0];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UnixSignals::readSignal);
    for (const int signalNumber : signalNumbers) {
        struct sigaction action {};
        action.sa_handler = &UnixSignals::handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

UnixSignals::~UnixSignals() {
    // Cleared before the descriptors close, so the handler no longer writes to them.
    writeEnd = -1;
    notifier_.reset();
    for (const int fd : fds_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void UnixSignals::handle(int signalNumber) {
    const auto byte = static_cast<char>(signalNumber);
    if (writeEnd >= 0) {
        [[maybe_unused]] const auto written = ::write(writeEnd, &byte, 1);
    }
}

void UnixSignals::readSignal() {
    char byte = 0;
    while (::read(fds_[1], &byte, 1) == 1) {
        emit received(static_cast<unsigned char>(byte));
    }
}

} // namespace echomesh
