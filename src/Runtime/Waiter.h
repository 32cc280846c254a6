#pragma once

#include "Runtime/MainLoop.h"

#include <coroutine>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace echomesh {

enum class WaitResult { elapsed, interrupted };

// What an operation reports when one of its waits was interrupted.
inline constexpr std::string_view interruptionDescription = "The operation was cancelled.";

// Fixed waits for operations on the main loop: `co_await waiter.wait(600ms)` suspends the
// operation and resumes it on the loop once the time has passed. `cancelAll()` (at shutdown)
// resumes every pending wait at once as interrupted.
class Waiter {
    struct Pending {
        std::coroutine_handle<> operation;
        bool finished = false;
        WaitResult result = WaitResult::elapsed;
    };

  public:
    class Awaiter {
      public:
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> operation);
        WaitResult await_resume() const noexcept { return pending_->result; }

      private:
        friend class Waiter;
        Awaiter(Waiter& waiter, MainLoop::Duration delay) : waiter_(waiter), delay_(delay) {}

        Waiter& waiter_;
        MainLoop::Duration delay_;
        std::shared_ptr<Pending> pending_;
    };

    explicit Waiter(MainLoop& mainLoop) : mainLoop_(mainLoop) {}
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;
    ~Waiter() { cancelAll(); }

    [[nodiscard]] Awaiter wait(MainLoop::Duration delay) { return Awaiter(*this, delay); }

    void cancelAll();
    std::size_t pendingCount() const;

  private:
    static void finish(const std::shared_ptr<Pending>& pending, WaitResult result);

    MainLoop& mainLoop_;
    std::vector<std::weak_ptr<Pending>> pending_;
};

} // namespace echomesh
