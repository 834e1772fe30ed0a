// Waiting in a test for a state that another thread or process brings about. A loaded
// machine (a parallel test run, a lower priority, the sanitizers) can take many times longer
// than an idle one, so the deadline is generous: it only ends a wait for a state that never
// comes. Window tests on the UI thread wait with QTest::qWaitFor instead, which keeps the
// event loop turning.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vexa::test {

inline constexpr std::chrono::seconds kStateWait{60};

// True once `condition` holds; false when it still does not after `within`.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds within = kStateWait) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace vexa::test
