/*
 * Suspends coroutines until a main-loop timer or a cancellation resumes them, whichever comes
 * first. The awaiter and the timer share the state of a wait, while the waiter's list only
 * observes it through weak pointers. Both ways of ending go through finish(), which lets only the
 * first one count.
 */
#include "Runtime/Waiter.h"

#include <algorithm>

namespace echomesh {

void Waiter::Awaiter::await_suspend(std::coroutine_handle<> operation) {
    pending_ = std::make_shared<Pending>(Pending{operation});
    auto& list = waiter_.pending_;
    // Ended waits are dropped whenever a new one starts, which keeps the list from growing with
    // every wait.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const auto& entry) {
                                  const auto pending = entry.lock();
                                  return !pending || pending->finished;
                              }),
               list.end());
    list.push_back(pending_);
    // The loop's timer keeps the wait alive; once the wait was cancelled it finds it finished.
    waiter_.mainLoop_.postAfter(delay_,
                                [pending = pending_] { finish(pending, WaitResult::elapsed); });
}

void Waiter::finish(const std::shared_ptr<Pending>& pending, WaitResult result) {
    if (pending->finished) {
        return;
    }
    // Marked before resuming, because the operation may call cancelAll() or destroy its awaiter
    // while it runs. The caller's shared pointer keeps the state alive meanwhile.
    pending->finished = true;
    pending->result = result;
    pending->operation.resume();
}

void Waiter::cancelAll() {
    // Resuming an operation may start new waits; those are cancelled on the next round.
    while (true) {
        // Collected first, since a resumed operation may add to pending_ during the loop. The
        // rounds end only once operations stop starting new waits after an interruption.
        std::vector<std::shared_ptr<Pending>> live;
        for (const auto& entry : pending_) {
            if (auto pending = entry.lock(); pending && !pending->finished) {
                live.push_back(std::move(pending));
            }
        }
        pending_.clear();
        if (live.empty()) {
            return;
        }
        for (const auto& pending : live) {
            finish(pending, WaitResult::interrupted);
        }
    }
}

std::size_t Waiter::pendingCount() const {
    return static_cast<std::size_t>(
        std::count_if(pending_.begin(), pending_.end(), [](const auto& entry) {
            const auto pending = entry.lock();
            return pending && !pending->finished;
        }));
}

} // namespace echomesh
