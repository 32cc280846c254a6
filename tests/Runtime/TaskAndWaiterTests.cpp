/*
 * Runs coroutines that wait through a Waiter on a ManualMainLoop and record their steps. A Task
 * starts at its call and runs to its first wait; it goes on when the loop's clock reaches the due
 * time or the waiter interrupts the wait. The result of the wait tells the two apart.
 */
#include "Runtime/ManualMainLoop.h"
#include "Runtime/Task.h"
#include "Runtime/Waiter.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// After the wait this touches just the result and the steps, so it can finish while the waiter is
// being destroyed.
Task waitOn(Waiter& waiter, std::vector<std::string>& steps) {
    const auto result = co_await waiter.wait(1s);
    steps.emplace_back(result == WaitResult::interrupted ? "interrupted" : "elapsed");
}

class TaskAndWaiter : public ::testing::Test {
  protected:
    // The name is taken by value because the coroutine still needs it after the wait, when a
    // caller's temporary would be gone.
    Task operation(std::string name, MainLoop::Duration delay) {
        steps.push_back(name + " starts");
        const auto result = co_await waiter.wait(delay);
        steps.push_back(name + (result == WaitResult::elapsed ? " elapsed" : " interrupted"));
    }

    Task outer() {
        steps.push_back("outer starts");
        co_await operation("inner", 200ms);
        steps.push_back("outer goes on");
    }

    // The loop must be declared before the waiter, which is built with it.
    ManualMainLoop loop;
    Waiter waiter{loop};
    std::vector<std::string> steps;
};

TEST_F(TaskAndWaiter, StartsAtOnceAndResumesOnTheLoopAfterTheWait) {
    const auto task = operation("fuse", 600ms);
    EXPECT_THAT(steps, ElementsAre("fuse starts"));
    EXPECT_FALSE(task.done());
    EXPECT_EQ(waiter.pendingCount(), 1U);

    loop.advance(599ms);
    EXPECT_EQ(steps.size(), 1U);
    loop.advance(1ms);
    EXPECT_THAT(steps, ElementsAre("fuse starts", "fuse elapsed"));
    EXPECT_TRUE(task.done());
    EXPECT_EQ(waiter.pendingCount(), 0U);
}

TEST_F(TaskAndWaiter, DroppedTasksRunToTheirEnd) {
    // The returned Task is dropped at once, while its coroutine is still waiting; that must not
    // end the coroutine.
    operation("first", 300ms);
    operation("second", 100ms);
    loop.runUntilIdle();
    EXPECT_THAT(steps,
                ElementsAre("first starts", "second starts", "second elapsed", "first elapsed"));
}

TEST_F(TaskAndWaiter, AwaitingATaskGoesOnWhenItEnds) {
    outer();
    EXPECT_THAT(steps, ElementsAre("outer starts", "inner starts"));
    loop.runUntilIdle();
    EXPECT_THAT(steps,
                ElementsAre("outer starts", "inner starts", "inner elapsed", "outer goes on"));
}

TEST_F(TaskAndWaiter, CancelledWaitsResumeAtOnceAsInterruptedAndOnlyOnce) {
    outer();
    operation("other", 1s);
    waiter.cancelAll();
    // Waits resume in the order they began, and each resumption runs as far as it can: outer
    // finishes before "other" is interrupted.
    EXPECT_THAT(steps, ElementsAre("outer starts", "inner starts", "other starts",
                                   "inner interrupted", "outer goes on", "other interrupted"));
    EXPECT_EQ(waiter.pendingCount(), 0U);

    // The timers still fire later and find nothing to resume.
    loop.runUntilIdle();
    EXPECT_EQ(steps.size(), 6U);
}

TEST_F(TaskAndWaiter, DestroyingTheWaiterInterruptsItsWaits) {
    auto scoped = std::make_unique<Waiter>(loop);
    const auto task = waitOn(*scoped, steps);
    scoped.reset();
    EXPECT_THAT(steps, ElementsAre("interrupted"));
    EXPECT_TRUE(task.done());
    // Runs the loop past the due time of the wait when its waiter no longer exists.
    loop.runUntilIdle();
}

} // namespace
} // namespace echomesh
