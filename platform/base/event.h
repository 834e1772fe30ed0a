// An event in the manner of Windows events: set or not set, with threads waiting for it.
// A manual-reset event stays set until Reset and releases every waiter; an auto-reset event
// releases one waiter and is reset by that wait.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

namespace vexa::platform {

// A time-out that never expires.
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFF;
// WaitAny results besides an index.
inline constexpr int kWaitTimeout = -1;
inline constexpr int kWaitFailed = -2;

class Event {
  public:
    enum class ResetMode { Manual, Auto };

    explicit Event(ResetMode mode = ResetMode::Auto, bool initiallySet = false);
    // No thread may still be waiting for the event.
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Waits up to timeoutMs (kInfinite: without limit) for the event to be set; true when
    // it was. A successful wait on an auto-reset event resets it.
    bool Wait(std::uint32_t timeoutMs = kInfinite);

    // Waits up to timeoutMs for the first of several events and returns its index (the
    // lowest index when several are set), kWaitTimeout, or kWaitFailed for an empty list or
    // a null entry. Of auto-reset events only the one returned is reset.
    static int WaitAny(std::span<Event* const> events, std::uint32_t timeoutMs);
    static int WaitAny(std::initializer_list<Event*> events, std::uint32_t timeoutMs) {
        return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
    }

  private:
    struct Waiter;

    // Under mutex_: takes the set state (resetting an auto-reset event) if set, else
    // registers the waiter when one is given.
    bool TakeOrRegister(Waiter* waiter);
    void Unregister(Waiter* waiter);

    const bool manual_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
    std::vector<Waiter*> waiters_;  // threads in WaitAny
};

}  // namespace vexa::platform
