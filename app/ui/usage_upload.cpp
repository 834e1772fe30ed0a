/*
 * A background thread sleeps on three events and calls the upload functions when woken; the stop
 * event ends its loop, after which it makes the closing calls. The signal functions only set an
 * event, so signals that arrive before the thread wakes merge into one upload. The thread's state
 * is put into a global pointer by the start and taken out by the stop, both under one mutex.
 */
#include "app/ui/usage_upload.h"

#include <memory>
#include <mutex>
#include <thread>

#include "outside/tallyo/tallyo.h"
#include "platform/base/event.h"

namespace {

using vexa::platform::Event;

constexpr std::uint32_t kWaitTimeoutMs = 5000;

// The thread's three auto-reset events, waited for together: when several are set, the
// host-info event wins over the login event, and both over the stop event.
struct UsageUploadState {
    UsageUploadCalls calls;
    Event hostInfoEvent{Event::ResetMode::Auto};
    Event loginEvent{Event::ResetMode::Auto};
    Event stopEvent{Event::ResetMode::Auto};
    std::thread thread;
};

// The first three values are the positions of the events in the WaitAny list, so that its index
// can be cast; change both together.
enum class Wake { HostInfo = 0, Login = 1, Stop = 2, Timeout };

std::mutex g_stateMutex;
std::unique_ptr<UsageUploadState> g_state;

Wake WaitForEvent(UsageUploadState& state) {
    const int index =
        Event::WaitAny({&state.hostInfoEvent, &state.loginEvent, &state.stopEvent}, kWaitTimeoutMs);
    return index < 0 ? Wake::Timeout : static_cast<Wake>(index);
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
    // A login upload does not set `uploaded`, so a run that saw only login events makes a start
    // upload here too.
    if (!uploaded) {
        Call(state.calls.uploadStart);
    }
    Call(state.calls.uploadAction);
}

void SetEvent(Event UsageUploadState::*event) {
    std::lock_guard stateLock(g_stateMutex);
    if (g_state) {
        (g_state.get()->*event).Set();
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
    // The thread refers to the heap object itself, so moving the unique_ptr afterwards leaves that
    // reference valid.
    state->thread = std::thread(&UsageUploadLoop, std::ref(*state));
    g_state = std::move(state);
}

void StopUsageUpload() {
    std::unique_ptr<UsageUploadState> state;
    {
        // Taken out under the lock but joined outside it, so that a signal during the final
        // uploads finds no state and returns instead of blocking.
        std::lock_guard lock(g_stateMutex);
        state = std::move(g_state);
    }
    if (!state) {
        return;
    }
    state->stopEvent.Set();
    state->thread.join();
}

void SignalUsageHostInfo() {
    SetEvent(&UsageUploadState::hostInfoEvent);
}

void SignalUsageLogin() {
    SetEvent(&UsageUploadState::loginEvent);
}
