// The phone's data as the simulator keeps it: what its modules list and change. Each
// module keeps its own section here; handlers hold the lock while they use the store,
// because every connection is served on a thread of its own.
#pragma once

#include <mutex>

#include "phonesim/device_profile.h"

namespace vexa::phonesim {

class PhoneStore {
  public:
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }

    // Module 19's device information and module 54's companion version.
    DeviceProfile device;

  private:
    std::mutex mutex_;
};

}  // namespace vexa::phonesim
