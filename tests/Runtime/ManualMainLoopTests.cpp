/*
 * Drives a ManualMainLoop by hand and checks when posted work runs and in what order. Nothing runs
 * at the time of posting; runPending, advance or runUntilIdle has to be called. Time is virtual
 * and moves with the loop, so delays of any length are tested without sleeping.
 */
#include "Runtime/ManualMainLoop.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

long long millisecondsOf(MainLoop::TimePoint time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

TEST(ManualMainLoop, PostedWorkRunsLaterInPostingOrder) {
    ManualMainLoop loop;
    std::vector<std::string> order;
    loop.post([&] {
        order.push_back("first");
        // Joins the queue behind "second", yet still runs within the same runPending call, which
        // is why that call counts 3.
        loop.post([&] { order.push_back("posted by first"); });
    });
    loop.post([&] { order.push_back("second"); });
    EXPECT_TRUE(order.empty());

    EXPECT_EQ(loop.runPending(), 3U);
    EXPECT_THAT(order, ElementsAre("first", "second", "posted by first"));
    EXPECT_EQ(loop.runPending(), 0U);
}

TEST(ManualMainLoop, DelayedWorkRunsAtItsTimeOnTheVirtualClock) {
    ManualMainLoop loop;
    std::vector<std::string> order;
    const auto record = [&](std::string tag) {
        return
            [&, tag] { order.push_back(tag + "@" + std::to_string(millisecondsOf(loop.now()))); };
    };
    // Posted first but due last: due time decides the order, and the two entries due at 200 ms
    // keep their posting order.
    loop.postAfter(600ms, record("fuse"));
    loop.postAfter(200ms, record("reset"));
    loop.postAfter(200ms, record("reset again"));
    loop.post(record("now"));

    loop.runPending();
    EXPECT_THAT(order, ElementsAre("now@0"));
    loop.advance(199ms);
    EXPECT_EQ(order.size(), 1U);
    loop.advance(1ms);
    EXPECT_THAT(order, ElementsAre("now@0", "reset@200", "reset again@200"));
    // The clock goes from 200 to 1200 ms, but the work due on the way sees its own time, 600, not
    // the end of the step.
    loop.advance(1s);
    EXPECT_EQ(order.back(), "fuse@600");
    EXPECT_EQ(millisecondsOf(loop.now()), 1200);
}

TEST(ManualMainLoop, RunUntilIdleFollowsTheWorkAndStopsARunaway) {
    ManualMainLoop loop;
    int runs = 0;
    loop.postAfter(300ms, [&] {
        ++runs;
        // Due 600 ms after the first run at 300 ms, so the clock ends at 900.
        loop.postAfter(600ms, [&] { ++runs; });
    });
    EXPECT_EQ(loop.runUntilIdle(), 2U);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(millisecondsOf(loop.now()), 900);
    EXPECT_EQ(loop.pendingCount(), 0U);

    // Each run posts the next, so the queue never empties; the limit of 50 makes runUntilIdle
    // throw instead of hanging.
    std::function<void()> forever = [&] { loop.post(forever); };
    loop.post(forever);
    EXPECT_THROW(loop.runUntilIdle(50), std::runtime_error);
}

TEST(ManualMainLoop, AcceptsWorkFromOtherThreads) {
    ManualMainLoop loop;
    int runs = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int index = 0; index < 100; ++index) {
                // The plain int needs no lock: the threads just post, and the increments run later
                // in runPending on the test's thread.
                loop.post([&] { ++runs; });
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    loop.runPending();
    EXPECT_EQ(runs, 400);
}

} // namespace
} // namespace echomesh
