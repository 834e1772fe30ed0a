/*
 * Keeps the busy state in one atomic integer, so threads set and read it without a lock.
 */
#include "app/shell/device_busy_state.h"

#include <atomic>

namespace vexa::shell {

namespace {

std::atomic<int> g_busyState{kDeviceIdle};

}  // namespace

DeviceBusyState GetDeviceBusyState() {
    return static_cast<DeviceBusyState>(g_busyState.load());
}

void SetDeviceBusyState(DeviceBusyState state) {
    g_busyState.store(state);
}

}  // namespace vexa::shell
