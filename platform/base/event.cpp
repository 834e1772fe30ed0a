#include "platform/base/event.h"

#include <algorithm>
#include <chrono>

namespace vexa::platform {

// One thread in WaitAny: woken by a Set of any event it is registered with.
struct Event::Waiter {
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false;
};

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point DeadlineAfter(std::uint32_t timeoutMs) {
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

}  // namespace

Event::Event(ResetMode mode, bool initiallySet)
    : manual_(mode == ResetMode::Manual), set_(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    for (Waiter* waiter : waiters_) {
        std::lock_guard waiterLock(waiter->mutex);
        waiter->woken = true;
        waiter->wake.notify_one();
    }
    if (manual_) {
        changed_.notify_all();
    } else {
        changed_.notify_one();
    }
}

void Event::Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool Event::Wait(std::uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    const auto isSet = [this] { return set_; };
    if (timeoutMs == kInfinite) {
        changed_.wait(lock, isSet);
    } else if (timeoutMs == 0) {
        // A look without a wait: no sleep on the condition, so polling stays cheap.
        if (!set_) {
            return false;
        }
    } else if (!changed_.wait_until(lock, DeadlineAfter(timeoutMs), isSet)) {
        return false;
    }
    if (!manual_) {
        set_ = false;
    }
    return true;
}

bool Event::TakeOrRegister(Waiter* waiter) {
    std::lock_guard lock(mutex_);
    if (set_) {
        if (!manual_) {
            set_ = false;
        }
        return true;
    }
    if (waiter) {
        waiters_.push_back(waiter);
    }
    return false;
}

void Event::Unregister(Waiter* waiter) {
    std::lock_guard lock(mutex_);
    const auto found = std::find(waiters_.begin(), waiters_.end(), waiter);
    if (found != waiters_.end()) {
        waiters_.erase(found);
    }
}

int Event::WaitAny(std::span<Event* const> events, std::uint32_t timeoutMs) {
    if (events.empty() || std::find(events.begin(), events.end(), nullptr) != events.end()) {
        return kWaitFailed;
    }
    const auto deadline = DeadlineAfter(timeoutMs);
    Waiter waiter;
    // Registers with each event in turn, so that a Set after its check still wakes us; the
    // events already registered with are left again once one is found set.
    const auto takeFirst = [&](Waiter* registering) {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->TakeOrRegister(registering)) {
                if (registering) {
                    for (size_t j = 0; j < i; ++j) {
                        events[j]->Unregister(registering);
                    }
                }
                return static_cast<int>(i);
            }
        }
        return kWaitTimeout;
    };
    for (;;) {
        if (const int index = takeFirst(&waiter); index != kWaitTimeout) {
            return index;
        }
        bool woken = false;
        {
            std::unique_lock lock(waiter.mutex);
            const auto isWoken = [&] { return waiter.woken; };
            if (timeoutMs == kInfinite) {
                waiter.wake.wait(lock, isWoken);
                woken = true;
            } else {
                woken = waiter.wake.wait_until(lock, deadline, isWoken);
            }
            waiter.woken = false;
        }
        for (Event* event : events) {
            event->Unregister(&waiter);
        }
        if (!woken) {
            // One last look: an event set right at the time-out still counts.
            return takeFirst(nullptr);
        }
    }
}

}  // namespace vexa::platform
