#include "app/ui/usage_upload.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "outside/tallyo/tallyo.h"

namespace {

constexpr auto kWaitTimeout = std::chrono::milliseconds(5000);

// The thread's three auto-reset events, waited for together: when several are set, the
// host-info event wins over the login event, and both over the stop event.
struct UsageUploadState {
    UsageUploadCalls calls;
    std::mutex mutex;
    std::condition_variable signalled;
    bool hostInfoEvent = false;
    bool loginEvent = false;
    bool stopEvent = false;
    std::thread thread;
};

enum class Wake { HostInfo, Login, Stop, Timeout };

std::mutex g_stateMutex;
std::unique_ptr<UsageUploadState> g_state;

Wake WaitForEvent(UsageUploadState& state) {
    std::unique_lock lock(state.mutex);
    const bool any = state.signalled.wait_for(lock, kWaitTimeout, [&state] {
        return state.hostInfoEvent || state.loginEvent || state.stopEvent;
    });
    if (!any) {
        return Wake::Timeout;
    }
    if (state.hostInfoEvent) {
        state.hostInfoEvent = false;
        return Wake::HostInfo;
    }
    if (state.loginEvent) {
        state.loginEvent = false;
        return Wake::Login;
    }
    state.stopEvent = false;
    return Wake::Stop;
}

void Call(const std::function<int()>& upload) {
    if (upload) {
        upload();
    }
}

void UsageUploadLoop(UsageUploadState& state) {
    bool uploaded = false;
    for (Wake wake; (wake = WaitForEvent(state)) != Wake::Stop;) {
        if (wake == Wake::HostInfo) {
            Call(state.calls.uploadStart);
            uploaded = true;
        } else if (wake == Wake::Login) {
            Call(state.calls.uploadStart);
        }
    }
    if (!uploaded) {
        Call(state.calls.uploadStart);
    }
    Call(state.calls.uploadAction);
}

void SetEvent(bool UsageUploadState::*event) {
    std::lock_guard stateLock(g_stateMutex);
    if (g_state) {
        {
            std::lock_guard lock(g_state->mutex);
            g_state.get()->*event = true;
        }
        g_state->signalled.notify_one();
    }
}

}  // namespace

void StartUsageUpload() {
    StartUsageUpload({&tlyo_uploadstart, &tlyo_uploadaction});
}

void StartUsageUpload(UsageUploadCalls calls) {
    std::lock_guard lock(g_stateMutex);
    if (g_state) {
        return;
    }
    auto state = std::make_unique<UsageUploadState>();
    state->calls = std::move(calls);
    state->thread = std::thread(&UsageUploadLoop, std::ref(*state));
    g_state = std::move(state);
}

void StopUsageUpload() {
    std::unique_ptr<UsageUploadState> state;
    {
        std::lock_guard lock(g_stateMutex);
        state = std::move(g_state);
    }
    if (!state) {
        return;
    }
    {
        std::lock_guard lock(state->mutex);
        state->stopEvent = true;
    }
    state->signalled.notify_one();
    state->thread.join();
}

void SignalUsageHostInfo() {
    SetEvent(&UsageUploadState::hostInfoEvent);
}

void SignalUsageLogin() {
    SetEvent(&UsageUploadState::loginEvent);
}
