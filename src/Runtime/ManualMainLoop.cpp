/*
 * Runs queued work on a clock that moves only as the loop is turned. The queue is ordered by due
 * time and then by a running number, which keeps posting order among equal times. Work is taken
 * out through `takeNext`, and the lock is free again before it runs, so that work can itself post
 * or ask the time.
 */
#include "Runtime/ManualMainLoop.h"

#include <stdexcept>

namespace echomesh {

void ManualMainLoop::post(Work work) {
    postAfter(Duration::zero(), std::move(work));
}

void ManualMainLoop::postAfter(Duration delay, Work work) {
    const std::lock_guard lock(mutex_);
    // A negative delay counts as zero.
    const auto due = now_ + (delay < Duration::zero() ? Duration::zero() : delay);
    queue_.emplace(Key{due, nextSequence_++}, std::move(work));
}

MainLoop::TimePoint ManualMainLoop::now() const {
    const std::lock_guard lock(mutex_);
    return now_;
}

bool ManualMainLoop::takeNext(TimePoint until, Work& work) {
    const std::lock_guard lock(mutex_);
    if (queue_.empty() || queue_.begin()->first.first > until) {
        return false;
    }
    auto node = queue_.extract(queue_.begin());
    // Overdue work leaves the clock where it is; time does not run backwards.
    if (node.key().first > now_) {
        now_ = node.key().first;
    }
    work = std::move(node.mapped());
    return true;
}

std::size_t ManualMainLoop::runPending() {
    std::size_t ran = 0;
    while (runOne()) {
        ++ran;
    }
    return ran;
}

bool ManualMainLoop::runOne() {
    Work work;
    if (!takeNext(now(), work)) {
        return false;
    }
    work();
    return true;
}

std::size_t ManualMainLoop::advance(Duration delay) {
    // The end is fixed here: advancing by 25 runs work due at 10 and what it posts for 10 later,
    // then leaves the clock at 25.
    const auto until = now() + delay;
    std::size_t ran = 0;
    Work work;
    while (takeNext(until, work)) {
        work();
        ++ran;
    }
    const std::lock_guard lock(mutex_);
    if (until > now_) {
        now_ = until;
    }
    return ran;
}

std::size_t ManualMainLoop::runUntilIdle(std::size_t limit) {
    std::size_t ran = 0;
    Work work;
    while (takeNext(TimePoint::max(), work)) {
        if (ran == limit) {
            throw std::runtime_error("the main loop did not become idle");
        }
        work();
        ++ran;
    }
    return ran;
}

std::size_t ManualMainLoop::pendingCount() const {
    const std::lock_guard lock(mutex_);
    return queue_.size();
}

} // namespace echomesh
