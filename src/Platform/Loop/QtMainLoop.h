#pragma once

#include "Runtime/MainLoop.h"

#include <QObject>

namespace echomesh {

// The main loop on Qt's event loop, timed by the monotonic clock.
class QtMainLoop final : public MainLoop {
  public:
    QtMainLoop();

    void post(Work work) override;
    void postAfter(Duration delay, Work work) override;
    TimePoint now() const override;

  private:
    // Lives on the main thread; queued work runs in its thread.
    QObject context_;
};

} // namespace echomesh
