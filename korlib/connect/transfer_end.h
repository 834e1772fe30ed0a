// TransferEnd: the end of one bulk transfer, set once by whichever outcome comes first. A
// wait on it gives up only when nothing moved for a given time, so a long transfer that
// keeps moving is never cut off.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

class TransferEnd {
  public:
    // Sets the outcome unless one is set already.
    void Finish(int outcome) {
        {
            std::lock_guard lock(mutex_);
            if (!result_) {
                result_ = outcome;
            }
        }
        ended_.notify_all();
    }
    bool Finished() {
        std::lock_guard lock(mutex_);
        return result_.has_value();
    }
    // Bytes moved: the quiet time starts again.
    void NoteActivity() {
        std::lock_guard lock(mutex_);
        lastActivity_ = Clock::now();
    }
    // The outcome, or `quiet` when nothing moved for idleMs (counted from the later of the
    // last activity and the start of this wait).
    int Wait(int idleMs, int quiet) {
        std::unique_lock lock(mutex_);
        lastActivity_ = std::max(lastActivity_, Clock::now());
        while (!result_) {
            const auto deadline = lastActivity_ + std::chrono::milliseconds(idleMs);
            if (Clock::now() >= deadline) {
                return quiet;
            }
            ended_.wait_until(lock, deadline);
        }
        return *result_;
    }

  private:
    using Clock = std::chrono::steady_clock;

    std::mutex mutex_;
    std::condition_variable ended_;
    std::optional<int> result_;
    Clock::time_point lastActivity_ = Clock::now();
};
