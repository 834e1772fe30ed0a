/*
 * Checks how WorkerTask starts, repeats and drops its body. Each task lives in an inner scope,
 * because its destructor joins the run, so the results read after the scope are final. The
 * counters and flags sit outside that scope and outlive the thread that writes them.
 */
#include "app/ui/worker_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(WorkerTask, ATaskNeverStartedOrWithoutBodyRunsNothingAndEndsAtOnce) {
    std::atomic<int> runs{0};
    {
        WorkerTask never([&] { ++runs; });
    }
    {
        WorkerTask empty(nullptr);
        empty.Start();
    }
    {
        WorkerTask reset([&] { ++runs; });
        reset.Reset();
        reset.Start();
    }
    EXPECT_EQ(runs, 0);
}

TEST(WorkerTask, EachStartRunsTheBodyAfterThePreviousRunEndedAndDestructionJoins) {
    std::vector<int> events;  // each run writes after the previous one was joined
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    {
        WorkerTask task([&] {
            // Counts above 1 only if a second run enters before the first has left; the sleep
            // below gives such an overlap time to show.
            if (++running > 1) {
                overlapped = true;
            }
            std::this_thread::sleep_for(20ms);
            events.push_back(static_cast<int>(events.size()));
            --running;
        });
        task.Start();
        task.Start();
        task.Start();
    }  // joins the last run
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(events, (std::vector<int>{0, 1, 2}));
}

TEST(WorkerTask, ResettingTheBodyWhileItRunsLeavesTheRunningCopyIntact) {
    std::promise<void> started;
    std::promise<void> finish;
    std::shared_future<void> finishSignal = finish.get_future().share();
    auto owned = std::make_shared<int>(42);
    std::atomic<int> seen{0};
    {
        // `owned` is captured by value, so once the test drops its own pointer only the body's
        // copies keep the 42 alive.
        WorkerTask task([&, owned, finishSignal] {
            started.set_value();
            finishSignal.wait();
            seen = *owned;
        });
        task.Start();
        // Without this wait Reset could come before the body runs.
        started.get_future().wait();
        task.Reset();
        owned.reset();
        finish.set_value();
    }
    EXPECT_EQ(seen, 42);
}

}  // namespace
