#include "app/ui/ui_thread_call.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "outside/jotter/jotter.h"
#include "platform/ui/ui_thread.h"

namespace {

// One call, shared by the caller and the posted message.
class CallState {
  public:
    explicit CallState(std::function<void()> body) : body_(std::move(body)) {}

    // On the window's thread: runs the body unless the caller withdrew the call.
    void Run() {
        {
            std::lock_guard lock(mutex_);
            if (phase_ != Phase::Queued) {
                return;
            }
            phase_ = Phase::Running;
        }
        try {
            body_();
        } catch (...) {
            LOG_Error("[UiThreadCall] the call threw an exception.%s:%d", __FILE__, __LINE__);
        }
        Finish(Phase::Done);
    }

    // The message was dropped unhandled (its window is gone, or does not serve calls).
    void Drop() { Finish(Phase::Dropped); }

    // On the caller's thread: waits for the call to end. When it has not started within the
    // time-out it is withdrawn; a call already running is waited for, since its body may
    // use what the caller owns.
    void Wait(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, timeout, [this] { return phase_ != Phase::Queued; })) {
            changed_.wait(lock, [this] { return phase_ != Phase::Running; });
            return;
        }
        phase_ = Phase::Withdrawn;
    }

  private:
    enum class Phase { Queued, Running, Done, Dropped, Withdrawn };

    void Finish(Phase phase) {
        std::lock_guard lock(mutex_);
        if (phase_ == Phase::Queued || phase_ == Phase::Running) {
            phase_ = phase;
            changed_.notify_all();
        }
    }

    std::function<void()> body_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Phase phase_ = Phase::Queued;
};

// What the posted message carries. When the message is freed without having been served,
// the caller learns at once that its call will not run.
struct CallTicket {
    explicit CallTicket(std::shared_ptr<CallState> state) : state(std::move(state)) {}
    ~CallTicket() { state->Drop(); }
    CallTicket(const CallTicket&) = delete;
    CallTicket& operator=(const CallTicket&) = delete;
    std::shared_ptr<CallState> state;
};

}  // namespace

UiThreadCall::UiThreadCall(CWnd* target, UINT message, std::chrono::milliseconds timeout)
    : target_(target), message_(message), timeout_(timeout) {}

BOOL UiThreadCall::Invoke(std::function<void()> body) {
    const HWND window = target_ ? target_->GetSafeHwnd() : nullptr;
    if (!body || !window || !IsWindow(window)) {
        return FALSE;
    }
    if (vexa::ui::IsUiThread()) {
        // Posting and waiting here would wait for this very thread.
        body();
        return TRUE;
    }
    auto state = std::make_shared<CallState>(std::move(body));
    auto ticket = std::make_shared<CallTicket>(state);
    const WPARAM wParam = reinterpret_cast<WPARAM>(ticket.get());
    if (!PostMessage(window, message_, wParam, 0, std::move(ticket))) {
        return FALSE;
    }
    state->Wait(timeout_);
    return TRUE;
}

LRESULT UiThreadCall::Serve(WPARAM wParam, LPARAM) {
    if (auto* ticket = reinterpret_cast<CallTicket*>(wParam)) {
        ticket->state->Run();
    }
    return 0;
}
