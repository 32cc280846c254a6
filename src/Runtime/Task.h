#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace echomesh {

// An asynchronous operation on the main loop. It starts at once, runs until its first wait and
// goes on by itself from there: the caller may drop the Task without waiting for the outcome,
// or `co_await` it from another operation to go on only once it has finished.
class Task {
    struct State {
        bool done = false;
        std::coroutine_handle<> continuation;
    };

  public:
    struct promise_type {
        std::shared_ptr<State> state = std::make_shared<State>();

        Task get_return_object() { return Task(state); }
        std::suspend_never initial_suspend() noexcept { return {}; }

        // The frame frees itself at the end, whether or not anybody still holds the Task.
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<>
            await_suspend(std::coroutine_handle<promise_type> frame) noexcept {
                const auto state = std::move(frame.promise().state);
                frame.destroy();
                state->done = true;
                if (auto next = std::exchange(state->continuation, {})) {
                    return next;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }

        void return_void() noexcept {}
        // Operations report their failures in the state; anything that escapes is a defect.
        void unhandled_exception() noexcept { std::terminate(); }
    };

    bool done() const { return state_->done; }

    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept {
        state_->continuation = awaiting;
    }
    void await_resume() const noexcept {}

  private:
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

} // namespace echomesh
