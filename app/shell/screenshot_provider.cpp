/*
 * Carries frames, capture failures and orientation notices from the device library's threads into
 * a window's message queue. The static callbacks receive the provider as a raw pointer, so each
 * opens a ProviderVisit, which asks LiveProviders whether that object still exists and holds off
 * its destructor until the visit ends. The handlers for frames and notices then check stopped_,
 * take the ready_ signal and post; when nothing was posted they set ready_ again for the next one.
 * Atomic flags carry the live and stopped states between the threads.
 */
#include "app/shell/screenshot_provider.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <unordered_map>

#include "app/shell/current_phone_session.h"
#include "app/ui/device_operation_guard.h"
#include "common/capture_system.h"
#include "platform/ui/wnd.h"

namespace {

vexa::TCaptureSystem* CurrentCaptureSystem() {
    vexa::TSession* session = CurrentPhoneSession();
    return session ? session->GetCaptureSystem() : nullptr;
}

// The providers that exist, with the callbacks running in each. The device library may call
// a callback with a provider that is gone (a capture that could not be stopped during a
// disconnect keeps its callback until the session goes); such calls find it missing here and
// do nothing, and a provider's end waits for the callbacks running in it.
class LiveProviders {
  public:
    static LiveProviders& Instance() {
        static LiveProviders providers;
        return providers;
    }
    void Add(const ScreenshotProvider* provider) {
        std::lock_guard lock(mutex_);
        running_[provider] = 0;
    }
    // No callback enters the provider afterwards; `beforeWait` runs once it is out of the
    // list (it releases waiting callbacks), then this waits until none runs in it.
    template <class F>
    void Remove(const ScreenshotProvider* provider, F beforeWait) {
        std::unique_lock lock(mutex_);
        auto it = running_.find(provider);
        if (it == running_.end()) {
            return;
        }
        // The count moves from running_ to leaving_ under one lock, so Enter refuses a callback
        // that comes now, while those already inside can still report to Leave. With two inside,
        // leaving_ starts at 2, each Leave takes one off, and the wait ends at 0.
        const int running = it->second;
        running_.erase(it);
        leaving_[provider] = running;
        // Runs with the mutex held, so beforeWait must not call back into this list. It has to
        // come before the wait: a callback sleeping in WaitReady would otherwise hold the
        // destructor until its time runs out.
        beforeWait();
        ended_.wait(lock, [&] { return leaving_[provider] == 0; });
        leaving_.erase(provider);
    }
    bool Enter(const ScreenshotProvider* provider) {
        std::lock_guard lock(mutex_);
        auto it = running_.find(provider);
        if (it == running_.end()) {
            return false;
        }
        ++it->second;
        return true;
    }
    void Leave(const ScreenshotProvider* provider) {
        std::lock_guard lock(mutex_);
        // A visit that began before Remove finds its count in leaving_, and has to wake the
        // destructor waiting there.
        if (auto it = running_.find(provider); it != running_.end()) {
            --it->second;
        } else if (auto gone = leaving_.find(provider); gone != leaving_.end()) {
            --gone->second;
            ended_.notify_all();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::unordered_map<const ScreenshotProvider*, int> running_;
    std::unordered_map<const ScreenshotProvider*, int> leaving_;
};

// One callback's stay in a provider.
class ProviderVisit {
  public:
    // provider_ is declared before entered_, so it is initialised first and Enter gets the
    // converted pointer. Until Enter confirms it, the pointer serves just as a lookup key and is
    // not followed.
    explicit ProviderVisit(void* user)
        : provider_(static_cast<ScreenshotProvider*>(user)),
          entered_(provider_ && LiveProviders::Instance().Enter(provider_)) {}
    ~ProviderVisit() {
        if (entered_) {
            LiveProviders::Instance().Leave(provider_);
        }
    }
    ProviderVisit(const ProviderVisit&) = delete;
    ProviderVisit& operator=(const ProviderVisit&) = delete;

    explicit operator bool() const { return entered_; }
    ScreenshotProvider* operator->() const { return provider_; }

  private:
    ScreenshotProvider* provider_;
    bool entered_;
};

}  // namespace

ScreenshotProvider::ScreenshotProvider() {
    LiveProviders::Instance().Add(this);
}

ScreenshotProvider::~ScreenshotProvider() {
    // This waits in the destructor body because the members are destroyed after it; a callback
    // still inside can go on using the events and the frame until it leaves.
    LiveProviders::Instance().Remove(this, [this] { quit_.Set(); });
}

void ScreenshotProvider::SetTarget(HWND window, UINT frameMessage, UINT failureMessage,
                                   UINT orientationMessage) {
    target_ = window;
    frameMessage_ = frameMessage;
    failureMessage_ = failureMessage;
    orientationMessage_ = orientationMessage;
}

bool ScreenshotProvider::CaptureOnce() {
    if (continuous_) {
        return false;
    }
    vexa::TCaptureSystem* capture = CurrentCaptureSystem();
    if (!capture || !capture->CaptureOnce(&ScreenshotProvider::OnCaptureFrame, this)) {
        return false;
    }
    stopped_ = 0;
    return true;
}

bool ScreenshotProvider::StartCapture() {
    vexa::TCaptureSystem* capture = CurrentCaptureSystem();
    if (!capture || !capture->StartCapture(&ScreenshotProvider::OnCaptureFrame, this)) {
        return false;
    }
    continuous_ = 1;
    stopped_ = 0;
    return true;
}

void ScreenshotProvider::StopCapture() {
    // Late callbacks are dropped from here on.
    stopped_ = 1;
    continuous_ = 0;
    // The flags are set before this scope is asked for, so late callbacks are dropped even when
    // the operation is refused and the library is not told to stop.
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return;
    }
    vexa::TSession* session = CurrentPhoneSession();
    if (session && session->IsConnected()) {
        if (vexa::TCaptureSystem* capture = session->GetCaptureSystem()) {
            capture->StopCapture();
        }
    }
}

void ScreenshotProvider::WatchOrientation(UINT message) {
    orientationMessage_ = message;
    if (vexa::TSession* session = CurrentPhoneSession()) {
        session->SetTextPushCallback(&ScreenshotProvider::OnTextPush, this);
    }
}

void ScreenshotProvider::UnwatchOrientation() {
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return;
    }
    vexa::TSession* session = CurrentPhoneSession();
    if (session && session->IsConnected()) {
        session->SetTextPushCallback(nullptr, this);
    }
}

void ScreenshotProvider::SignalReady() {
    ready_.Set();
}

bool ScreenshotProvider::WaitReady() {
    // The result is compared with the place of ready_ in the list, 1; quit_ at place 0 or a
    // time-out gives false. Success uses up the auto-reset signal, so one SignalReady lets one
    // message through.
    return vexa::platform::Event::WaitAny({&quit_, &ready_}, kReadyWaitMs) == 1;
}

// ---------------------------------------------------------------------------------------
// The capture thread

void ScreenshotProvider::OnCaptureFrame(const unsigned char* bytes, int length, void* user) {
    ProviderVisit provider(user);
    if (!provider) {
        return;
    }
    if (!bytes) {
        provider->HandleFailure();
    } else {
        provider->HandleFrame(bytes, length);
    }
}

void ScreenshotProvider::HandleFailure() {
    if (!IsWindow(target_) || failureMessage_ == 0 || stopped_) {
        return;
    }
    // Once stopped_ is set, later failures return at the test above until a new capture starts.
    continuous_ = 0;
    stopped_ = 1;
    // Posted, not sent: the window's StopCapture waits for this thread to end.
    PostMessage(target_, failureMessage_, 0, 0);
}

void ScreenshotProvider::HandleFrame(const unsigned char* bytes, int length) {
    if (stopped_ || !WaitReady()) {
        return;
    }
    std::shared_ptr<ScreenFrame> frame;
    try {
        frame = std::make_shared<ScreenFrame>(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        frame.reset();
    }
    lastFrame_ = frame;
    // The shared pointer goes along with the raw address, so the message holds its own share and a
    // newer lastFrame_ does not free the bytes under it. stopped_ is read again because a stop may
    // have come during the wait.
    const bool posted = frame && frameMessage_ != 0 && !stopped_ &&
                        PostMessage(target_, frameMessage_, reinterpret_cast<WPARAM>(frame.get()),
                                    continuous_.load(), frame);
    if (!posted) {
        GiveReadyBack();
    }
}

int ScreenshotProvider::OnTextPush(int, wchar_t* text, void* user) {
    // Only the first character counts: the orientation "0" to "3".
    if (!text || text[0] < L'0' || text[0] > L'3') {
        return 0;
    }
    ProviderVisit provider(user);
    if (provider) {
        provider->HandleOrientation(static_cast<int>(text[0] - L'0'));
    }
    return 0;
}

void ScreenshotProvider::HandleOrientation(int orientation) {
    if (stopped_ || !WaitReady()) {
        return;
    }
    // Read once, so that the zero test and the post use the same value even if WatchOrientation
    // changes it in between.
    const UINT message = orientationMessage_;
    const bool posted =
        message != 0 && !stopped_ && PostMessage(target_, message, orientation, continuous_.load());
    if (!posted) {
        GiveReadyBack();
    }
}
