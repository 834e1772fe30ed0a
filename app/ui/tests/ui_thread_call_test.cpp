/*
 * Checks that a worker thread can have a function run on the thread that owns a window, and that
 * it is released when this cannot happen. Invoke sends the function to the window as a message,
 * the window's message map passes it to UiThreadCall::Serve, and Invoke waits until it has run or
 * a time limit ends. The test thread owns the windows, so it has to process events while a worker
 * waits, and joins the worker only afterwards. Tests that join at once do so to show what happens
 * while that thread is blocked.
 */
#include "app/ui/ui_thread_call.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A window that serves calls, or (serving = false) one whose message map lacks the call.
class CallWindow : public CWnd {
  public:
    // A failed creation is reported with EXPECT because ASSERT returns a value-less return and
    // cannot be used in a constructor.
    explicit CallWindow(bool serving = true) : serving_(serving) {
        EXPECT_TRUE(CreateEx(0, L"calls", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    }

  protected:
    const MessageMap* GetMessageMap() const override {
        // The static map is built once and shared by all these windows, so the choice between it
        // and the base map is made per window, outside it.
        static const MessageMap serving{
            CWnd::GetMessageMap(), {OnMessage(UiThreadCall::kDefaultMessage, &CallWindow::OnCall)}};
        return serving_ ? &serving : CWnd::GetMessageMap();
    }
    LRESULT OnCall(WPARAM wParam, LPARAM lParam) { return UiThreadCall::Serve(wParam, lParam); }

  private:
    bool serving_;
};

TEST(UiThreadCall, AWorkersCallRunsOnTheWindowThreadAndReturnsAfterIt) {
    CallWindow window;
    UiThreadCall call(&window);
    std::atomic<bool> done{false};
    // This and the next two variables need no atomics, because they are read only after join().
    QThread* ranOn = nullptr;
    int seenByWorker = 0;
    BOOL result = FALSE;
    std::thread worker([&] {
        int value = 0;  // a local of the worker: the call may use it
        result = call.Invoke([&] {
            ranOn = QThread::currentThread();
            value = 42;
        });
        seenByWorker = value;
        done = true;
    });
    // Joining first would deadlock until the time limit: the worker waits for this thread to run
    // the call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
    worker.join();
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(seenByWorker, 42);
    EXPECT_EQ(ranOn, QThread::currentThread());
}

// A wait for a message to its own thread could not end, so Invoke calls the body directly here.
TEST(UiThreadCall, ACallOnTheUserInterfaceThreadRunsInline) {
    CallWindow window;
    UiThreadCall call(&window);
    int runs = 0;
    EXPECT_EQ(call.Invoke([&] { ++runs; }), TRUE);
    EXPECT_EQ(runs, 1) << "ran before Invoke returned, without the event loop";
}

TEST(UiThreadCall, NothingIsHandedOverWithoutAWindowOrABody) {
    CallWindow destroyed;
    destroyed.DestroyWindow();
    CWnd neverCreated;
    CallWindow live;
    int runs = 0;
    const struct {
        const char* name;
        CWnd* target;
        std::function<void()> body;
    } cases[] = {
        {"no target", nullptr, [&] { ++runs; }},
        {"window never created", &neverCreated, [&] { ++runs; }},
        {"window destroyed", &destroyed, [&] { ++runs; }},
        {"empty body", &live, nullptr},
    };
    for (const auto& c : cases) {
        UiThreadCall call(c.target);
        // Starts as TRUE, so the FALSE checked below can only come from Invoke.
        BOOL result = TRUE;
        std::thread([&] { result = call.Invoke(c.body); }).join();
        EXPECT_EQ(result, FALSE) << c.name;
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

TEST(UiThreadCall, ACallThatTimedOutNeverRunsLater) {
    CallWindow window;
    UiThreadCall call(&window, UiThreadCall::kDefaultMessage, 100ms);
    // The counter is shared and captured by value, so it would still exist if the body ran after
    // the worker had ended; a late run would show here.
    auto runs = std::make_shared<std::atomic<int>>(0);
    BOOL result = FALSE;
    const auto start = std::chrono::steady_clock::now();
    // The window's thread is blocked in join() while the worker waits.
    std::thread([&] {
        int local = 0;
        result = call.Invoke([&local, runs] {
            ++local;
            ++*runs;
        });
    }).join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    // TRUE tells that the message was handed over, not that the body ran. Here it did not, since
    // this thread was blocked for the full 100 ms.
    EXPECT_EQ(result, TRUE) << "the call was handed over";
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs->load(), 0);
}

TEST(UiThreadCall, ACallThatCannotBeServedReleasesItsCallerAtOnce) {
    const struct {
        const char* name;
        bool serving;
        bool closeFirst;
    } cases[] = {
        {"the window closes before the call is served", true, true},
        {"the window does not serve calls", false, false},
    };
    for (const auto& c : cases) {
        CallWindow window(c.serving);
        UiThreadCall call(&window, UiThreadCall::kDefaultMessage, 10s);
        std::atomic<int> runs{0};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            // The close is posted from the same thread before the call, so it is ahead in the
            // queue and the window is gone when the call's turn comes.
            if (c.closeFirst) {
                ::PostMessage(window.GetSafeHwnd(), WM_CLOSE, 0, 0);
            }
            call.Invoke([&] { ++runs; });
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000)) << c.name;
        worker.join();
        EXPECT_EQ(runs.load(), 0) << c.name;
    }
}

TEST(UiThreadCall, CallsOfSeveralWorkersEachRunOnce) {
    CallWindow window;
    UiThreadCall call(&window);
    int total = 0;  // touched on the window's thread only
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int i = 1; i <= 4; ++i) {
        // The number i is captured by value because the loop changes it while the workers run. Ten
        // calls each give 10 + 20 + 30 + 40 = 100, and a lost or doubled call changes the sum.
        workers.emplace_back([&, i] {
            for (int n = 0; n < 10; ++n) {
                call.Invoke([&] { total += i; });
            }
            ++finished;
        });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.load() == 4; }, 60000));
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(total, 10 * (1 + 2 + 3 + 4));
}

}  // namespace
