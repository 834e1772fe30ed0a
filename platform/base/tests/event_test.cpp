/*
 * Exercises the event's set, reset and wait behaviour, first on one thread and then with waiters
 * and setters on several. Waits of zero serve as probes of the current state, though on an
 * auto-reset event a successful probe also consumes it, so the order of the checks matters. Timed
 * tests compare against a steady clock, and the last test counts hand-offs between threads to
 * expose lost or doubled wake-ups.
 */
#include "platform/base/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vexa::platform {
namespace {

using Mode = Event::ResetMode;
using Clock = std::chrono::steady_clock;

std::int64_t MillisecondsSince(Clock::time_point start) {
    // The cast cuts fractions, so 59.9 ms counts as 59 and fails a check for at least 60.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(Event, ManualStaysSetAndAutoIsTakenByOneWait) {
    struct Case {
        Mode mode;
        bool initiallySet;
        bool first, second;  // results of two Wait(0) in a row
    };
    const Case cases[] = {
        {Mode::Manual, true, true, true},
        {Mode::Manual, false, false, false},
        {Mode::Auto, true, true, false},
        {Mode::Auto, false, false, false},
    };
    // For an auto event that starts set, the first wait takes it and the second finds nothing; the
    // two Set calls in a row later still satisfy one wait only.
    for (const auto& c : cases) {
        Event event(c.mode, c.initiallySet);
        EXPECT_EQ(event.Wait(0), c.first);
        EXPECT_EQ(event.Wait(0), c.second);
        event.Set();
        event.Set();  // setting twice is the same as once
        EXPECT_TRUE(event.Wait(0));
        EXPECT_EQ(event.Wait(0), c.mode == Mode::Manual);
        event.Set();
        event.Reset();
        EXPECT_FALSE(event.Wait(0));
    }
}

TEST(Event, WaitTimesOutWhenNotSet) {
    Event event;
    const auto start = Clock::now();
    EXPECT_FALSE(event.Wait(60));
    EXPECT_GE(MillisecondsSince(start), 60);
}

TEST(Event, SetFromAnotherThreadWakesAWaiterWithoutLimit) {
    Event event(Mode::Manual);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.Set();
    });
    EXPECT_TRUE(event.Wait(kInfinite));
    setter.join();
}

TEST(Event, ManualReleasesEveryWaiterAutoReleasesOne) {
    for (Mode mode : {Mode::Manual, Mode::Auto}) {
        Event event(mode);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 4; ++i) {
            waiters.emplace_back([&] {
                if (event.Wait(300)) {
                    ++released;
                }
            });
        }
        // The pause gives the waiters time to block before the single Set. With an auto event one
        // waiter takes it and the other three run out their 300 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        event.Set();
        for (auto& waiter : waiters) {
            waiter.join();
        }
        EXPECT_EQ(released, mode == Mode::Manual ? 4 : 1);
    }
}

TEST(Event, WaitAnyReturnsTheLowestSetIndexAndTakesOnlyThatOne) {
    Event a(Mode::Auto), b(Mode::Auto, true), c(Mode::Auto, true), manual(Mode::Manual, true);
    // a is unset, so index 1 wins over index 2 although both of those are set.
    EXPECT_EQ(Event::WaitAny({&a, &b, &c}, 0), 1);
    EXPECT_FALSE(b.Wait(0));
    EXPECT_TRUE(c.Wait(0));  // still set: only the returned event is reset

    EXPECT_EQ(Event::WaitAny({&a, &manual}, 0), 1);
    EXPECT_EQ(Event::WaitAny({&a, &manual}, 0), 1);  // manual events stay set
    EXPECT_EQ(Event::WaitAny({&a, &b, &c}, 0), kWaitTimeout);
}

TEST(Event, WaitAnyRefusesAnEmptyListOrANullEntry) {
    Event a(Mode::Auto, true);
    EXPECT_EQ(Event::WaitAny(std::span<Event* const>(), 0), kWaitFailed);
    // a is set at index 0, yet the null behind it must refuse the whole call.
    EXPECT_EQ(Event::WaitAny({&a, nullptr}, 0), kWaitFailed);
    EXPECT_TRUE(a.Wait(0));  // a refused wait takes nothing
}

TEST(Event, WaitAnyTimesOutAndLeavesNoTraceInTheEvents) {
    auto a = std::make_unique<Event>();
    auto b = std::make_unique<Event>(Mode::Manual);
    const auto start = Clock::now();
    EXPECT_EQ(Event::WaitAny({a.get(), b.get()}, 50), kWaitTimeout);
    EXPECT_GE(MillisecondsSince(start), 50);
    // A waiter left registered would be touched here after its wait has ended.
    a->Set();
    b->Set();
    EXPECT_TRUE(a->Wait(0));
}

TEST(Event, WaitAnyWakesForAnEventSetByAnotherThread) {
    Event a, b, c;
    Event d(Mode::Auto, false);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.Set();
    });
    EXPECT_EQ(Event::WaitAny({&a, &b, &c, &d}, kInfinite), 2);
    setter.join();
    // The wait that returned 2 already took c, which also shows that a default event is
    // auto-reset.
    EXPECT_FALSE(c.Wait(0));
    a.Set();
    EXPECT_EQ(Event::WaitAny({&a, &a}, 0), 0);  // an event listed twice is fine
}

// A producer hands out one auto-reset event at a time to consumers that wait in both ways;
// a lost wake-up stalls a round, a doubled one counts twice.
TEST(Event, EveryHandOffIsTakenExactlyOnce) {
    constexpr int kRounds = 2000;
    Event work(Mode::Auto), taken(Mode::Auto), stop(Mode::Manual);
    std::atomic<int> takes{0};
    std::thread waitingForAny([&] {
        // stop comes first because the lowest set index is returned: 0 ends the loop even when
        // work is set too.
        while (Event::WaitAny({&stop, &work}, kInfinite) == 1) {
            ++takes;
            taken.Set();
        }
    });
    std::thread waitingForOne([&] {
        for (;;) {
            if (stop.Wait(0)) {
                return;
            }
            // The 5 ms limit brings the loop back to the stop check; an endless wait on work would
            // block the join at the end.
            if (work.Wait(5)) {
                ++takes;
                taken.Set();
            }
        }
    });
    int stalled = 0;
    for (int round = 0; round < kRounds; ++round) {
        work.Set();
        // The next Set waits for this confirmation, because two Sets before a take would merge
        // into one and lower the count.
        if (!taken.Wait(2000)) {
            ++stalled;
        }
    }
    stop.Set();
    waitingForAny.join();
    waitingForOne.join();
    EXPECT_EQ(stalled, 0);
    EXPECT_EQ(takes, kRounds);
}

}  // namespace
}  // namespace vexa::platform
