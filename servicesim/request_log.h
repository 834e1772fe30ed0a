// Every request the simulated services received, in arrival order, for tests to inspect.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "servicesim/service_types.h"

namespace vexa::servicesim {

class RequestLog {
  public:
    void Add(const ServiceRequest& request);
    std::vector<ServiceRequest> All() const;
    // The requests whose path is `path` (and, when `query` is not empty, whose "q" is it).
    std::vector<ServiceRequest> Matching(const std::string& path,
                                         const std::string& query = std::string()) const;
    std::size_t Count() const;
    // True once at least `count` requests arrived; false when the time ran out first.
    bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable added_;
    std::vector<ServiceRequest> requests_;
};

}  // namespace vexa::servicesim
