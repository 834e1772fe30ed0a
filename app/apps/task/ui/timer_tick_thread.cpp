/*
 * Posts a window message for each timer tick from a thread of its own. The loop waits for the run
 * event and then for the next tick, and both waits also watch the quit event, so Stop can end it
 * from either. Arm and Cancel change the schedule under the mutex and then set an event that makes
 * a sleeping thread work out its wait anew.
 */
#include "app/apps/task/ui/timer_tick_thread.h"

#include "platform/ui/wnd.h"

namespace vexa::task {

void TimerTickThread::Start() {
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { ThreadProc(); });
    }
}

void TimerTickThread::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    quitEvent_.Set();
    thread_.join();
}

void TimerTickThread::Arm(int dueMs, int periodMs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = true;
        nextTick_ = Clock::now() + std::chrono::milliseconds(dueMs);
        period_ = std::chrono::milliseconds(periodMs);
    }
    timerChanged_.Set();
}

bool TimerTickThread::Cancel() {
    bool wasArmed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wasArmed = armed_;
        armed_ = false;
    }
    timerChanged_.Set();
    return wasArmed;
}

void TimerTickThread::SetTarget(HWND window, UINT message) {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = window;
    message_ = message;
}

std::uint32_t TimerTickThread::UntilNextTick() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!armed_) {
        return platform::kInfinite;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextTick_ - Clock::now()).count();
    // A tick that is already overdue gives 0, so the wait returns at once.
    return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

void TimerTickThread::ThreadProc() {
    for (;;) {
        // Result 1 is the run event; the quit event or a failed wait ends the thread.
        if (platform::Event::WaitAny({&quitEvent_, &runEvent}, platform::kInfinite) != 1) {
            return;
        }
        const int woken = platform::Event::WaitAny({&quitEvent_, &timerChanged_}, UntilNextTick());
        if (woken == 0 || woken == platform::kWaitFailed) {
            return;
        }
        if (woken == 1) {
            continue;  // armed or cancelled meanwhile: wait anew
        }
        HWND target = nullptr;
        UINT message = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Cancel may have come between the end of the wait and this lock.
            if (!armed_) {
                continue;
            }
            // Counts on from the planned time, so lateness does not add up: with a first tick at
            // 100 ms and a period of 50, the next are due at 150 and 200.
            nextTick_ += period_;
            target = target_;
            message = message_;
        }
        if (target) {
            ::PostMessage(target, message, 0, 0);  // refused when the window is gone
        }
    }
}

}  // namespace vexa::task
