#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <initializer_list>
#include <memory>

namespace echomesh {

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the main thread, so that the program quits
// the way it always does. Only one may exist.
class UnixSignals final : public QObject {
    Q_OBJECT

  public:
    explicit UnixSignals(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~UnixSignals() override;

  signals:
    void received(int signalNumber);

  private:
    static void handle(int signalNumber);
    void readSignal();

    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace echomesh
