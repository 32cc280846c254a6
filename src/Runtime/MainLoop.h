#pragma once

#include <chrono>
#include <functional>

namespace echomesh {

// The program's main thread as a queue of work. Everything in the core runs on it; other
// threads (the sound server's) reach the core only by posting to it.
class MainLoop {
  public:
    struct ClockTag {};
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<ClockTag, Duration>;
    using Work = std::function<void()>;

    MainLoop() = default;
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;
    virtual ~MainLoop() = default;

    // Runs `work` on the main thread in a later turn of the loop, never inside this call.
    // Safe to call from any thread; work posted from one thread runs in posting order.
    virtual void post(Work work) = 0;

    // Runs `work` on the main thread once `delay` has passed on the loop's monotonic clock.
    // Work that falls due at the same time runs in posting order.
    virtual void postAfter(Duration delay, Work work) = 0;

    // The loop's monotonic clock.
    virtual TimePoint now() const = 0;
};

} // namespace echomesh
