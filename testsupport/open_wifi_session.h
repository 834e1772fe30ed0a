// Opening a Wi-Fi session in a test. The discovery waits 100 ms for the phone's answer, as
// the suite does; on a loaded machine the simulated phone can answer later than that, so a
// test asks again until a generous deadline instead of failing on the first miss.
//
// Header only: the test links the device library (shared or static) it wants.
#pragma once

#include <chrono>
#include <thread>

#include "common/connection_manager.h"
#include "common/session.h"

namespace vexa::test {

// The session with the phone that shows `code`; null when no phone answered within
// `within`, or at once when one answered and refused (`*error` then says why).
inline TSession* OpenWifiSessionWithin(IConnectionManager* bridge, const wchar_t* code,
                                       int* error = nullptr,
                                       std::chrono::seconds within = std::chrono::seconds(60)) {
    constexpr int kNoError = -1;
    const auto end = std::chrono::steady_clock::now() + within;
    for (;;) {
        int reason = kNoError;
        TSession* session = bridge->OpenWifiSession(code, &reason);
        if (session || reason != kNoError || std::chrono::steady_clock::now() >= end) {
            if (error) {
                *error = reason;
            }
            return session;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace vexa::test
