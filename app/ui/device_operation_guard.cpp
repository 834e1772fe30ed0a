/*
 * Tracks the running phone operations by token under one mutex and lets a disconnect wait on a
 * condition variable until none is left. BeginDeviceOperation adds a token to the record list and
 * to the current state and clears idle_; EndDeviceOperation takes it out of both and sets idle_
 * with the last one. RunDeviceDisconnect forbids new starts before it waits, so that the set can
 * only shrink meanwhile. Where both locks are needed, the guard's is taken before the record
 * list's; keep that order.
 */
#include "app/ui/device_operation_guard.h"

#include <climits>

#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace {

// The guard's lock: the current state pointer and every member of the state change under it.
std::mutex g_guardMutex;
DeviceGuardState* g_currentState = nullptr;

void Run(const std::function<void()>& step) {
    if (step) {
        step();
    }
}

}  // namespace

int CProtectionRecord::Add(std::wstring_view file, int line) {
    std::lock_guard lock(mutex_);
    // After INT_MAX the count starts again at 1, which avoids signed overflow and keeps tokens
    // positive, so a holder can use -1 for "no token".
    lastToken_ = lastToken_ == INT_MAX ? 1 : lastToken_ + 1;
    records_.push_back(Record{std::wstring(file), line, lastToken_});
    return lastToken_;
}

bool CProtectionRecord::Remove(int token) {
    std::lock_guard lock(mutex_);
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (it->token == token) {
            records_.erase(it);
            return true;
        }
    }
    return false;
}

void CProtectionRecord::Dump() const {
    std::lock_guard lock(mutex_);
    for (const Record& record : records_) {
        LOG_Error("[CProtectionRecord]%s:%d", vexa::text::WideToUtf8(record.file).c_str(),
                  record.line);
    }
}

std::size_t CProtectionRecord::Count() const {
    std::lock_guard lock(mutex_);
    return records_.size();
}

void CProtectionRecord::Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

CProtectionRecord& ProtectionRecords() {
    static CProtectionRecord records;
    return records;
}

DeviceGuardState::DeviceGuardState() {
    std::lock_guard lock(g_guardMutex);
    g_currentState = this;
}

DeviceGuardState::~DeviceGuardState() {
    ReleaseIdleEvent();
}

void DeviceGuardState::ReleaseIdleEvent() {
    {
        std::unique_lock lock(g_guardMutex);
        // A state constructed later may have taken over the pointer, and then it must stay in
        // place.
        if (g_currentState == this) {
            g_currentState = nullptr;
        }
        windowDestroyed_ = true;
        idle_ = true;
        idleChanged_.notify_all();
        // A disconnect released just now may still be on its way out of the wait.
        idleChanged_.wait(lock, [this] { return waiters_ == 0; });
    }
    // Operations still running keep their records in the process-wide list, so they can be logged
    // here after the guard's lock is released.
    ProtectionRecords().Dump();
}

std::int32_t DeviceGuardState::BusyCount() const {
    std::lock_guard lock(g_guardMutex);
    return static_cast<std::int32_t>(runningTokens_.size());
}

bool DeviceGuardState::IsIdle() const {
    std::lock_guard lock(g_guardMutex);
    return idle_;
}

bool DeviceGuardState::OperationsAllowed() const {
    std::lock_guard lock(g_guardMutex);
    return disconnects_ == 0;
}

void DeviceGuardState::ForbidOperations() {
    std::lock_guard lock(g_guardMutex);
    ++disconnects_;
}

void DeviceGuardState::AllowOperations() {
    std::lock_guard lock(g_guardMutex);
    // The count must not fall below 0: from -1 the next ForbidOperations would only reach 0, and
    // operations would still be allowed during that disconnect.
    if (disconnects_ > 0) {
        --disconnects_;
    }
}

bool DeviceGuardState::WaitUntilIdle() {
    std::unique_lock lock(g_guardMutex);
    // Counted so that the destructor does not free the condition variable while this thread is
    // still inside the wait.
    ++waiters_;
    idleChanged_.wait(lock, [this] { return idle_; });
    --waiters_;
    // The window's destruction sets idle_ by force, so the token set decides: with one token left,
    // the wait ends but the result is false.
    const bool drained = runningTokens_.empty();
    if (windowDestroyed_) {
        idleChanged_.notify_all();  // the destructor waits for the last waiter to leave
    }
    return drained;
}

void DeviceGuardState::SignalWindowDestroyed() {
    std::lock_guard lock(g_guardMutex);
    windowDestroyed_ = true;
    idle_ = true;
    idleChanged_.notify_all();
}

bool BeginDeviceOperation(std::wstring_view file, int line, int& token) {
    std::lock_guard lock(g_guardMutex);
    DeviceGuardState* state = g_currentState;
    if (!state || state->windowDestroyed_ || state->disconnects_ > 0) {
        return false;
    }
    token = ProtectionRecords().Add(file, line);
    state->runningTokens_.insert(token);
    state->idle_ = false;
    return true;
}

void EndDeviceOperation(int token) {
    std::lock_guard lock(g_guardMutex);
    ProtectionRecords().Remove(token);
    DeviceGuardState* state = g_currentState;
    // A token begun under an earlier state is not in this set; erase then returns 0 and idle_
    // stays as it is.
    if (state && state->runningTokens_.erase(token) > 0 && state->runningTokens_.empty()) {
        state->idle_ = true;
        state->idleChanged_.notify_all();
    }
}

DeviceOperationScope::DeviceOperationScope(std::wstring_view file, int line)
    : started_(BeginDeviceOperation(file, line, token_)) {}

DeviceOperationScope::DeviceOperationScope(const char* file, int line)
    : DeviceOperationScope(vexa::text::Utf8ToWide(file ? file : ""), line) {}

DeviceOperationScope::~DeviceOperationScope() {
    if (started_) {
        EndDeviceOperation(token_);
    }
}

bool RunDeviceDisconnect(DeviceGuardState& guard, const DeviceDisconnectSteps& steps) {
    Run(steps.postDisconnectedNotice);
    Run(steps.closeSession);
    // An operation that started between the close and this ban is already counted, so the wait
    // below covers it too.
    guard.ForbidOperations();
    const bool drained = guard.WaitUntilIdle();
    if (drained) {
        Run(steps.releaseSession);
    } else {
        LOG_Error(
            "[CMainFrame] the window went away while phone operations ran; the session "
            "is left to the exit.%s:%d",
            __FILE__, __LINE__);
    }
    // These steps run whether or not the wait drained, because the handler of the released notice
    // is what undoes the ban set above.
    Run(steps.clearSerialNumber);
    Run(steps.postReleasedNotice);
    return drained;
}
