// Every package the simulated phone received, in arrival order, for tests to inspect.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "phonesim/handler_registry.h"

namespace vexa::phonesim {

class RequestLog {
  public:
    void Add(const Request& request);
    std::vector<Request> All() const;
    std::size_t Count() const;
    // True once at least `count` requests arrived; false when the time ran out first.
    bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable added_;
    std::vector<Request> requests_;
};

}  // namespace vexa::phonesim
