/*
 * Checks how posted and sent messages, and calls handed to the UI thread, arrive from the same
 * thread and from workers. The windows live on the test's thread, and workers reach them only
 * through an HWND. Posted messages wait in a queue, so the tests use WaitFor before they read what
 * a window recorded. Data attached to a post belongs to the message, and weak pointers show when
 * it is freed, also when the window is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "platform/ui/tests/recording_window.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/wnd.h"

namespace vexa::ui::test {
namespace {

constexpr UINT kCount = WM_USER + 1;
constexpr UINT kText = WM_USER + 2;
constexpr UINT kSum = WM_USER + 3;

class MessageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(window_.CreateEx(0, L"m", L"", WS_POPUP, Rect(0, 0, 10, 10), nullptr, 0));
    }
    void TearDown() override {
        window_.DestroyWindow();
        FlushDeletes();
    }
    RecordingWindow window_;
};

TEST_F(MessageTest, PostsFromManyThreadsArriveInTheOrderEachThreadPostedThem) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    const HWND target = window_.GetSafeHwnd();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([target, t] {
            for (int i = 0; i < kPerThread; ++i) {
                EXPECT_TRUE(PostMessage(target, kCount, static_cast<WPARAM>(t), i));
            }
        });
    }
    for (auto& thread : threads) {
        // Joining runs no event loop, so all 4 * 200 = 800 messages are queued before the first is
        // handled; a post that waited for its handler would hang here.
        thread.join();
    }
    ASSERT_TRUE(WaitFor([&] { return window_.Count(kCount) == kThreads * kPerThread; }));
    // The lParam expected next from each thread. A missing entry reads as 0, the first value each
    // thread posts, and threads may interleave freely.
    std::map<WPARAM, LPARAM> next;
    for (const Received& r : window_.received) {
        if (r.message == kCount) {
            EXPECT_EQ(r.lParam, next[r.wParam]) << "thread " << r.wParam << " out of order";
            next[r.wParam] = r.lParam + 1;
        }
    }
}

TEST_F(MessageTest, PostedDataReachesTheHandlerAndIsFreedAfterwards) {
    std::wstring seen;
    window_.onMessage = [&](UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (m == kText) {
            // wParam points to the string the message owns, so the text is moved out while the
            // handler runs; the pointer is not kept.
            seen = std::move(*reinterpret_cast<std::wstring*>(w));
        }
        return false;
    };
    // The test gives away its only shared_ptr, so the weak one expires once the message's copy is
    // gone. This post precedes the text, whose arrival therefore shows that it was handled.
    auto data = std::make_shared<int>(5);
    std::weak_ptr<int> watch = data;
    EXPECT_TRUE(PostMessage(window_.GetSafeHwnd(), kCount, 0, 0, std::move(data)));
    EXPECT_TRUE(PostMessageWithData(window_.GetSafeHwnd(), kText, std::wstring(L"正在取消...")));
    ASSERT_TRUE(WaitFor([&] { return window_.Count(kText) == 1; }));
    EXPECT_EQ(seen, L"正在取消...");
    EXPECT_TRUE(watch.expired());
}

TEST_F(MessageTest, PostingToAWindowThatIsGoneFailsAndFreesTheData) {
    RecordingWindow gone;
    ASSERT_TRUE(gone.CreateEx(0, L"g", L"", WS_POPUP, Rect(0, 0, 10, 10), nullptr, 0));
    const HWND handle = gone.GetSafeHwnd();
    auto pending = std::make_shared<int>(1);
    std::weak_ptr<int> pendingWatch = pending;
    // Accepted while the window exists, but still queued when the window is destroyed on the next
    // line.
    EXPECT_TRUE(PostMessage(handle, kCount, 0, 0, std::move(pending)));
    gone.DestroyWindow();

    auto late = std::make_shared<int>(2);
    std::weak_ptr<int> lateWatch = late;
    EXPECT_FALSE(PostMessage(handle, kCount, 0, 0, std::move(late)));
    EXPECT_TRUE(lateWatch.expired());

    QCoreApplication::processEvents();
    FlushDeletes();
    EXPECT_TRUE(pendingWatch.expired());
    EXPECT_EQ(gone.Count(kCount), 0u) << "a message reached a destroyed window";
}

TEST_F(MessageTest, SendRunsTheHandlerSynchronouslyOnEveryThread) {
    window_.onMessage = [](UINT m, WPARAM w, LPARAM l, LRESULT& result) {
        if (m == kSum) {
            result = static_cast<LRESULT>(w) + l;
            return true;
        }
        return false;
    };
    EXPECT_EQ(SendMessage(window_.GetSafeHwnd(), kSum, 2, 3), 5);

    std::atomic<LRESULT> fromWorker{-1};
    std::atomic<bool> onUiThread{true};
    const HWND target = window_.GetSafeHwnd();
    std::thread worker([&] {
        onUiThread = IsUiThread();
        fromWorker = SendMessage(target, kSum, 40, 2);
    });
    // The worker's send needs this thread to handle it, so joining before this wait would block
    // both threads for good.
    ASSERT_TRUE(WaitFor([&] { return fromWorker.load() != -1; }));
    worker.join();
    EXPECT_FALSE(onUiThread.load());
    EXPECT_EQ(fromWorker.load(), 42);
}

TEST_F(MessageTest, SendToAWindowThatGoesAwayReleasesTheSender) {
    RecordingWindow doomed;
    ASSERT_TRUE(doomed.CreateEx(0, L"d", L"", WS_POPUP, Rect(0, 0, 10, 10), nullptr, 0));
    const HWND handle = doomed.GetSafeHwnd();
    std::atomic<bool> sending{false};
    std::atomic<bool> returned{false};
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] {
        sending = true;
        result = SendMessage(handle, kSum, 1, 1);
        returned = true;
    });
    // The worker's message waits in the queue while this thread, without running the event
    // loop, destroys the window.
    while (!sending) {
        std::this_thread::yield();
    }
    // The flag only says that the worker is about to send; the pause gives the message time to be
    // queued. Should the send come after the destruction instead, it returns 0 as well, so the
    // checks hold in either order.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    doomed.DestroyWindow();
    FlushDeletes();
    ASSERT_TRUE(WaitFor([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(SendMessage(handle, kSum, 1, 1), 0);
    EXPECT_FALSE(IsWindow(handle));
}

TEST_F(MessageTest, RunOnUiThreadBlocksTheCallerUntilTheCallRan) {
    std::atomic<bool> ranOnUi{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The lambda may capture by reference because the worker stays in this call until it has
        // run.
        EXPECT_TRUE(RunOnUiThread([&] { ranOnUi = IsUiThread(); }));
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnUi.load());
}

}  // namespace
}  // namespace vexa::ui::test
