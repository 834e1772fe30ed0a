/*
 * Checks the life of a Thread: starting, joining with a time limit, waiting on its Finished event,
 * and destruction before or after the body ends. Most bodies block on a manual-reset Event until
 * the test sets it, so the test decides when a thread may end.
 */
#include "platform/base/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace vexa::platform {
namespace {

TEST(Thread, JoinTimesOutWhileTheBodyRunsAndSucceedsAfter) {
    Event release(Event::ResetMode::Manual);
    Thread thread([&] { release.Wait(); });
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Join(30));
    EXPECT_TRUE(thread.IsRunning());
    release.Set();
    // The join that timed out has given nothing up: the same thread can still be joined.
    EXPECT_TRUE(thread.Join(kInfinite));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.Join(0));  // nothing left to wait for
}

TEST(Thread, StartIsRefusedUntilTheEarlierRunIsJoined) {
    Thread thread;
    EXPECT_TRUE(thread.Join(0));
    EXPECT_FALSE(thread.Start(nullptr));

    Event release(Event::ResetMode::Manual);
    int runs = 0;
    ASSERT_TRUE(thread.Start([&] {
        release.Wait();
        ++runs;
    }));
    EXPECT_FALSE(thread.Start([&] { ++runs; }));
    release.Set();
    ASSERT_TRUE(thread.Finished().Wait(60000));
    EXPECT_FALSE(thread.Start([&] { ++runs; }));  // ended but not joined
    ASSERT_TRUE(thread.Join());
    ASSERT_TRUE(thread.Start([&] { ++runs; }));
    ASSERT_TRUE(thread.Join());
    // Of the four bodies passed to Start, the two refused ones must never run. The plain int is
    // enough because each accepted run is joined before the next one or the final read.
    EXPECT_EQ(runs, 2);
}

TEST(Thread, FinishedTakesPartInWaitAny) {
    Event stop;
    Event release(Event::ResetMode::Manual);
    Thread thread([&] { release.Wait(); });
    EXPECT_EQ(Event::WaitAny({&stop, &thread.Finished()}, 20), kWaitTimeout);
    release.Set();
    // The result is the index in the list: stop is never set, so 1 means that the thread has
    // finished.
    EXPECT_EQ(Event::WaitAny({&stop, &thread.Finished()}, 1000), 1);
    EXPECT_TRUE(thread.Join(0));
}

TEST(Thread, JoinFromTheThreadItselfDoesNotDeadlock) {
    Thread thread;
    // Starting at -1 keeps a body that never stored its result from passing as 0.
    std::atomic<int> result{-1};
    // Holds the body back until Start has returned, so its Join meets a thread that is fully
    // started.
    Event started(Event::ResetMode::Manual);
    ASSERT_TRUE(thread.Start([&] {
        started.Wait();
        result = thread.Join(0) ? 1 : 0;
    }));
    started.Set();
    ASSERT_TRUE(thread.Join(1000));
    EXPECT_EQ(result, 0);
}

TEST(Thread, DestroyingARunningThreadLetsTheBodyFinish) {
    // The body only touches what it shares ownership of, as the header asks.
    auto release = std::make_shared<Event>(Event::ResetMode::Manual);
    auto done = std::make_shared<Event>(Event::ResetMode::Manual);
    {
        Thread thread([release, done] {
            release->Wait();
            done->Set();
        });
    }
    // The body still waits for release, so a destructor that joined would never have let the test
    // get here.
    EXPECT_FALSE(done->Wait(0));
    release->Set();
    EXPECT_TRUE(done->Wait(1000));
}

TEST(Thread, DestroyingAnEndedUnjoinedThreadIsSafe) {
    auto done = std::make_shared<Event>(Event::ResetMode::Manual);
    {
        Thread thread([done] { done->Set(); });
        // Waits for the end without joining, so the destructor meets a thread that has ended but
        // was never joined.
        ASSERT_TRUE(thread.Finished().Wait(60000));
    }
    EXPECT_TRUE(done->Wait(0));
}

}  // namespace
}  // namespace vexa::platform
