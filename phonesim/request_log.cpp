/*
 * Collects requests in a vector under one mutex, and each Add wakes the threads waiting for a
 * count.
 */
#include "phonesim/request_log.h"

namespace vexa::phonesim {

void RequestLog::Add(const Request& request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    added_.notify_all();
}

std::vector<Request> RequestLog::All() const {
    std::lock_guard lock(mutex_);
    // Copied under the lock, so later arrivals do not change the caller's list.
    return requests_;
}

std::size_t RequestLog::Count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool RequestLog::WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return added_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void RequestLog::Clear() {
    std::lock_guard lock(mutex_);
    // WaitForCount then counts from zero again.
    requests_.clear();
}

}  // namespace vexa::phonesim
