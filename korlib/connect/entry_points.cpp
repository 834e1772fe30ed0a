// The exported entry points and the process-wide last-error code.
#include <atomic>

#include "common/korlib.h"
#include "korlib/connect/bridge_impl.h"

namespace {

std::atomic<TBridgeImpl*> g_bridge{nullptr};
// One value for the whole process, written by whichever thread fails last. Atomic only so
// that concurrent writers are well defined; it carries no ordering.
std::atomic<int> g_lastError{0};

}  // namespace

extern "C" {

vexa::IConnectionManager* korInitialize() {
    TBridgeImpl* bridge = g_bridge.load();
    if (!bridge) {
        auto* created = new TBridgeImpl;
        if (g_bridge.compare_exchange_strong(bridge, created)) {
            bridge = created;
        } else {
            delete created;
        }
    }
    return bridge;
}

int korCleanup() {
    delete g_bridge.exchange(nullptr);
    return 0;
}

vexa::IConnectionManager* korGetBridge() {
    return g_bridge.load();
}

int korGetLastError() {
    return g_lastError.load(std::memory_order_relaxed);
}

int korSetLastError(int code) {
    g_lastError.store(code, std::memory_order_relaxed);
    return code;
}
}
