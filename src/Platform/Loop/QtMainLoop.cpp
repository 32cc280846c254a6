/*
 * Runs work on the thread of the context object, either queued or after a delay.
 */
#include "Platform/Loop/QtMainLoop.h"

#include <QThread>
#include <QTimer>
#include <chrono>

namespace echomesh {

QtMainLoop::QtMainLoop() = default;

void QtMainLoop::post(Work work) {
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

void QtMainLoop::postAfter(Duration delay, Work work) {
    // Rounded up so that work does not run early: 1.2 ms becomes 2 ms.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(delay);
    auto start = [this, milliseconds, work = std::move(work)]() mutable {
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, &context_, std::move(work));
    };
    // The timer is started on the context's thread; from another thread, the delay counts from
    // when the queued start runs.
    if (QThread::currentThread() == context_.thread()) {
        start();
    } else {
        post(std::move(start));
    }
}

MainLoop::TimePoint QtMainLoop::now() const {
    return TimePoint(
        std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch()));
}

} // namespace echomesh
