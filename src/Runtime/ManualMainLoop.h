#pragma once

#include "Runtime/MainLoop.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace echomesh {

// A main loop on a virtual clock, turned by hand: tests and benchmarks run what is due, move
// the clock forward, or run until nothing is left, without any real waiting.
class ManualMainLoop final : public MainLoop {
  public:
    void post(Work work) override;
    void postAfter(Duration delay, Work work) override;
    TimePoint now() const override;

    // Runs everything that is due now, including work that it posts for now; returns how many
    // pieces of work ran.
    std::size_t runPending();

    // Runs the next piece of work that is due now, if any.
    bool runOne();

    // Moves the clock forward by `delay`, running everything that falls due on the way at its
    // own time, in time order.
    std::size_t advance(Duration delay);

    // Runs and moves the clock to each next piece of work until nothing is left. Throws
    // std::runtime_error when work keeps posting more work beyond `limit` runs.
    std::size_t runUntilIdle(std::size_t limit = 100000);

    // How much work is waiting, due or not.
    std::size_t pendingCount() const;

  private:
    using Key = std::pair<TimePoint, std::uint64_t>;

    // Takes the earliest piece of work due at or before `until`, moving the clock up to it.
    bool takeNext(TimePoint until, Work& work);

    mutable std::mutex mutex_;
    std::map<Key, Work> queue_;
    std::uint64_t nextSequence_ = 0;
    TimePoint now_{};
};

} // namespace echomesh
