// Screen capture against the phone simulator: one picture, a continuous capture, the end
// calls after failures or while the session is not connected, and stopping.
#include "korlib/data/capture_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "korlib/data/tests/simulated_phone_test.h"
#include "testsupport/wait_until.h"

namespace {

using namespace std::chrono_literals;

// Runs captures against the simulated phone and checks what reaches the frame callback. A test
// passes a static callback with a collector as its user pointer, waits until enough calls came,
// stops the capture and then reads the list. Pictures and end calls share that list in order of
// arrival, an end call being the one with null bytes. Stopping before reading keeps the list from
// growing during the checks.
constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

// What the frame callback received: each picture, and an empty entry for each end call.
class Frames {
  public:
    static void Receive(const unsigned char* bytes, int length, void* user) {
        auto* self = static_cast<Frames*>(user);
        std::lock_guard lock(self->mutex_);
        // The bytes are copied, so the list does not depend on the caller's buffer after the
        // return. An end call has null bytes, and its length is then not used: the entry becomes
        // an empty string.
        self->calls_.emplace_back(reinterpret_cast<const char*>(bytes),
                                  bytes ? static_cast<std::size_t>(length) : 0);
        self->changed_.notify_all();
    }

    // Waits a few seconds at most until `count` calls came.
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before sleeping too, so calls that came earlier count. More than
        // `count` calls may be there on return; false means the five seconds passed.
        return changed_.wait_for(lock, 5s, [&] { return calls_.size() >= count; });
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
};

class CaptureSystemTest : public vexa::test::SimulatedPhoneTest {
  protected:
    CaptureSystemTest() : SimulatedPhoneTest("127.0.0.166") {}
    void SetUp() override {
        SimulatedPhoneTest::SetUp();
        system_ = std::make_unique<TCaptureSystemImpl>(*target_,
                                                       [this] { return sessionConnected_.load(); });
    }
    void TearDown() override { system_.reset(); }

    std::atomic<bool> sessionConnected_{true};
    Frames frames_;
    std::unique_ptr<TCaptureSystemImpl> system_;
};

TEST_F(CaptureSystemTest, CaptureOnceDeliversOnePicture) {
    ASSERT_TRUE(system_->CaptureOnce(&Frames::Receive, &frames_));
    ASSERT_TRUE(frames_.WaitFor(1));
    ASSERT_TRUE(system_->StopCapture());
    const auto calls = frames_.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].starts_with(kPngSignature));
    EXPECT_EQ(RequestCount(), 1u);
    EXPECT_EQ(LastRequest().header.module, module_capture);
    EXPECT_EQ(LastRequest().header.operation, 20);
}

TEST_F(CaptureSystemTest, CaptureOnceWithoutAPhoneMakesTheEndCall) {
    linkUp_ = false;
    ASSERT_TRUE(system_->CaptureOnce(&Frames::Receive, &frames_));
    ASSERT_TRUE(frames_.WaitFor(1));
    system_->StopCapture();
    EXPECT_EQ(frames_.Calls(), std::vector<std::string>{""});
}

TEST_F(CaptureSystemTest, ContinuousCaptureShowsAChangingScreen) {
    ASSERT_TRUE(system_->StartCapture(&Frames::Receive, &frames_));
    ASSERT_TRUE(frames_.WaitFor(3));
    system_->StopCapture();
    const auto calls = frames_.Calls();
    const std::size_t delivered = calls.size();
    for (const std::string& frame : calls) {
        EXPECT_TRUE(frame.starts_with(kPngSignature));
    }
    // Two pictures in a row must differ, which would fail if the first reply were simply delivered
    // again.
    EXPECT_NE(calls[0], calls[1]);
    // Nothing arrives once stopped.
    std::this_thread::sleep_for(120ms);
    EXPECT_EQ(frames_.Calls().size(), delivered);
}

TEST_F(CaptureSystemTest, ThreeFailuresInARowEndTheCapture) {
    SetFaults(ClosesBeforeReply());
    ASSERT_TRUE(system_->StartCapture(&Frames::Receive, &frames_));
    ASSERT_TRUE(frames_.WaitFor(1));
    system_->StopCapture();
    EXPECT_EQ(frames_.Calls(), std::vector<std::string>{""});
    // Three requests but one call: the first two failures are silent and only the third makes the
    // end call.
    EXPECT_EQ(RequestCount(), 3u);
}

TEST_F(CaptureSystemTest, APictureBetweenFailuresStartsTheCountAgain) {
    // Connections fail in the pattern fail, fail, succeed, fail, fail, succeed ...
    std::atomic<int> attempt{0};
    // Attempts 1 and 2 fail, 3 succeeds, 4 and 5 fail, 6 succeeds. A count that went on across
    // pictures would reach three at attempt 4 and end the capture; the three pictures awaited
    // below take nine attempts.
    EndpointRequestTarget flaky(simulator_.Address(), simulator_.ProtocolPort(),
                                [&attempt] { return ++attempt % 3 == 0; });
    TCaptureSystemImpl capture(flaky, {});
    ASSERT_TRUE(capture.StartCapture(&Frames::Receive, &frames_));
    ASSERT_TRUE(frames_.WaitFor(3));
    capture.StopCapture();
    for (const std::string& frame : frames_.Calls()) {
        EXPECT_FALSE(frame.empty());  // no end call
    }
}

TEST_F(CaptureSystemTest, WhileTheSessionIsDownEveryPictureIsFollowedByAnEndCall) {
    sessionConnected_ = false;
    ASSERT_TRUE(system_->StartCapture(&Frames::Receive, &frames_));
    ASSERT_TRUE(frames_.WaitFor(4));
    system_->StopCapture();
    const auto calls = frames_.Calls();
    // More calls may have come before the stop, so only the four waited for are checked: pictures
    // at 0 and 2, end calls at 1 and 3.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].empty(), i % 2 == 1) << i;
    }
}

TEST_F(CaptureSystemTest, StopEndsAWaitingRequestWithoutDelivering) {
    SetFaults(Silent());
    ASSERT_TRUE(system_->StartCapture(&Frames::Receive, &frames_));
    // The stop must meet a request that is already waiting, so the test holds until the phone has
    // it.
    ASSERT_TRUE(simulator_.Requests().WaitForCount(1, 60s));
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(system_->StopCapture());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 15s) << "not the reply wait";
    // A stop by the caller is no failure: not even an end call is made.
    EXPECT_TRUE(frames_.Calls().empty());
}

TEST_F(CaptureSystemTest, AStartEndsTheEarlierCapture) {
    Frames first;
    ASSERT_TRUE(system_->StartCapture(&Frames::Receive, &first));
    ASSERT_TRUE(first.WaitFor(1));
    ASSERT_TRUE(system_->CaptureOnce(&Frames::Receive, &frames_));
    // Counted after the second start returned, so a late call from the first capture would raise
    // it.
    const std::size_t fromFirst = first.Calls().size();
    ASSERT_TRUE(frames_.WaitFor(1));
    system_->StopCapture();
    EXPECT_EQ(first.Calls().size(), fromFirst);
    EXPECT_EQ(frames_.Calls().size(), 1u);
}

// A start from inside the callback cannot start a second capture thread while the first
// still runs its callback: the start reports it, and the first capture ends as asked.
struct RestartFromCallback {
    TCaptureSystemImpl* system = nullptr;
    std::atomic<int> starts{0};
    // True at first, so that false at the end can only come from a refused start.
    std::atomic<bool> restarted{true};

    static void Receive(const unsigned char* bytes, int, void* user) {
        auto* self = static_cast<RestartFromCallback*>(user);
        // End calls fail the null test and do not count. The first picture sees 0 and restarts;
        // later ones would only raise the number.
        if (bytes && self->starts++ == 0) {
            self->restarted = self->system->StartCapture(&Receive, user);
        }
    }
};

TEST_F(CaptureSystemTest, AStartThatCannotStartItsThreadReportsIt) {
    RestartFromCallback restart;
    restart.system = system_.get();
    ASSERT_TRUE(system_->StartCapture(&RestartFromCallback::Receive, &restart));
    EXPECT_TRUE(vexa::test::WaitUntil([&] { return restart.starts != 0; }));
    // `starts` rises before the inner start has returned, so `restarted` is read only after this
    // stop.
    system_->StopCapture();
    EXPECT_EQ(restart.starts.load(), 1);
    EXPECT_FALSE(restart.restarted.load());
}

}  // namespace
