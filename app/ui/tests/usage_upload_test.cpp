#include "app/ui/usage_upload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The upload calls in the order the thread made them.
class UploadLog {
  public:
    UsageUploadCalls Calls() {
        return {[this] { return Add("start"); }, [this] { return Add("action"); }};
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 2000ms, [&] { return calls_.size() >= count; });
    }
    std::vector<std::string> Take() {
        // Moves the log out, so it can be taken only once.
        std::lock_guard lock(mutex_);
        return std::move(calls_);
    }

  private:
    int Add(const char* call) {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
        }
        // Notifies after the lock is released, so the woken waiter does not block on it at once.
        changed_.notify_all();
        return 1;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
};

TEST(UsageUpload, TheFinalUploadsFollowWhatTheShellSignalled) {
    using Calls = std::vector<std::string>;
    // A stop adds a start only if host info has not caused one. Login alone therefore gives its
    // own start, a second one at the stop and the action; login then host info gives the same
    // list, but both starts come from the signals.
    struct Case {
        const char* name;
        std::vector<void (*)()> signals;  // before the stop
        Calls expected;
    } cases[] = {
        {"no event: a start before the final action", {}, {"start", "action"}},
        {"host info: the start is not repeated", {&SignalUsageHostInfo}, {"start", "action"}},
        {"login only: a login start does not count",
         {&SignalUsageLogin},
         {"start", "start", "action"}},
        {"login then host info",
         {&SignalUsageLogin, &SignalUsageHostInfo},
         {"start", "start", "action"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadLog log;
        StartUsageUpload(log.Calls());
        for (std::size_t i = 0; i < c.signals.size(); ++i) {
            c.signals[i]();
            ASSERT_TRUE(log.WaitFor(i + 1));  // each event has been handled before the next
        }
        StopUsageUpload();  // returns after the final calls
        EXPECT_EQ(log.Take(), c.expected);
    }
}

TEST(UsageUpload, StartsOnceAndStopsOnceAndIgnoresSignalsWhileStopped) {
    SignalUsageHostInfo();  // no thread yet: nothing happens
    StopUsageUpload();
    UploadLog first, second;
    StartUsageUpload(first.Calls());
    // The second set of calls is dropped, not queued, so its log stays empty.
    StartUsageUpload(second.Calls());  // already running
    StopUsageUpload();
    StopUsageUpload();
    SignalUsageLogin();
    EXPECT_EQ(first.Take(), (std::vector<std::string>{"start", "action"}));
    EXPECT_TRUE(second.Take().empty());
}

}  // namespace
