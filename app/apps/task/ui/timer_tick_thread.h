// A small thread that turns a periodic timer into one posted window message per tick, while
// its run event is set. The owner arms the timer, names the target window and message, and
// sets or resets the run event; Stop ends the thread at its next wait.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/base/event.h"
#include "platform/ui/window_types.h"

namespace vexa::task {

class TimerTickThread {
  public:
    TimerTickThread() = default;
    ~TimerTickThread() { Stop(); }
    TimerTickThread(const TimerTickThread&) = delete;
    TimerTickThread& operator=(const TimerTickThread&) = delete;

    void Start();
    // Sets the quit event and waits for the thread; nothing when there is none.
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

    // The first tick after dueMs, then one every periodMs.
    void Arm(int dueMs, int periodMs);
    // No more ticks until armed again; true when the timer was armed.
    bool Cancel();
    void SetTarget(HWND window, UINT message);

    platform::Event runEvent{platform::Event::ResetMode::Manual, false};

  private:
    using Clock = std::chrono::steady_clock;

    void ThreadProc();
    // Milliseconds to the next tick (kInfinite when disarmed).
    std::uint32_t UntilNextTick();

    platform::Event quitEvent_{platform::Event::ResetMode::Auto, false};
    // Set when the timer is armed or cancelled, so that a waiting thread looks again.
    platform::Event timerChanged_{platform::Event::ResetMode::Auto, false};
    std::mutex mutex_;
    bool armed_ = false;
    Clock::time_point nextTick_{};
    Clock::duration period_{};
    HWND target_ = nullptr;
    UINT message_ = 0;
    std::thread thread_;
};

}  // namespace vexa::task
