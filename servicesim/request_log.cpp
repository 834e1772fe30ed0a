/*
 * Keeps requests in one vector under mutex_; serving threads append to it while tests read copies
 * or wait on added_ for a number to arrive.
 */
#include "servicesim/request_log.h"

namespace vexa::servicesim {

void RequestLog::Add(const ServiceRequest& request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    added_.notify_all();
}

std::vector<ServiceRequest> RequestLog::All() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<ServiceRequest> RequestLog::Matching(const std::string& path,
                                                 const std::string& query) const {
    std::vector<ServiceRequest> matching;
    // All() takes the lock and returns a copy, so the filter runs unlocked; holding mutex_ here
    // would deadlock.
    for (const ServiceRequest& request : All()) {
        if (request.path == path && (query.empty() || request.Param("q") == query)) {
            matching.push_back(request);
        }
    }
    return matching;
}

std::size_t RequestLog::Count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool RequestLog::WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The size is tested before the first wait, so requests already logged count.
    return added_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void RequestLog::Clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

}  // namespace vexa::servicesim
