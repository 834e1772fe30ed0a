// The gate of every engine entry: the engine runs on the user-interface thread only, and no
// exception leaves the library.
#pragma once

#include <exception>
#include <utility>

namespace qorvel {

// True on the user-interface thread; otherwise logs that `call` was refused.
bool OnEngineThread(const char* call);
void LogFailure(const char* call, const char* what);

template <class R, class F>
R Guarded(const char* call, R fallback, F&& body) noexcept {
    if (!OnEngineThread(call)) {
        return fallback;
    }
    try {
        return std::forward<F>(body)();
    } catch (const std::exception& e) {
        LogFailure(call, e.what());
    } catch (...) {
        LogFailure(call, "unknown error");
    }
    return fallback;
}

template <class F>
void GuardedVoid(const char* call, F&& body) noexcept {
    Guarded(call, 0, [&] {
        std::forward<F>(body)();
        return 0;
    });
}

}  // namespace qorvel
