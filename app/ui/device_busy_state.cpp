/*
 * Holds one process-wide atomic value, so threads can read or replace the state without a lock.
 */
#include "app/ui/device_busy_state.h"

#include <atomic>

namespace {
std::atomic<vexa::DeviceBusyState> g_deviceBusyState{vexa::kDeviceIdle};
}  // namespace

vexa::DeviceBusyState GetDeviceBusyState() {
    return g_deviceBusyState.load();
}

void SetDeviceBusyState(vexa::DeviceBusyState state) {
    g_deviceBusyState.store(state);
}
