/*
 * Watches the phones from a worker thread that checks, notifies and then sleeps until the interval
 * ends or Stop wakes it. The table and the paused flag are shared under lock_, while the stop
 * request has its own mutex, so a stop can be asked for during a check.
 */
#include "app/shell/device_check_thread.h"

#include "common/session.h"
#include "platform/base/network_state.h"
#include "platform/ui/wnd.h"

// Without a session nothing can be lost. The network matters only to a Wi-Fi session; a USB
// session is judged by its own connected state.
bool IsSessionLost(vexa::IConnectionManager& manager, bool networkUp) {
    const vexa::TSession* session = manager.GetSession();
    if (!session) {
        return false;
    }
    const bool alive = session->IsConnected() && (!session->IsWifi() || networkUp);
    return !alive;
}

CDeviceCheckThread::CDeviceCheckThread(vexa::IConnectionManager& manager,
                                       std::chrono::milliseconds interval,
                                       std::function<bool()> networkUp)
    : manager_(manager),
      interval_(interval),
      networkUp_(networkUp ? std::move(networkUp) : vexa::platform::HasNetworkConnection),
      table_(manager) {}

CDeviceCheckThread::~CDeviceCheckThread() {
    Stop();
}

void CDeviceCheckThread::Start(HWND window, UINT message) {
    Start([window, message] {
        if (::IsWindow(window)) {
            ::PostMessage(window, message, 0, 0);
        }
    });
}

void CDeviceCheckThread::Start(std::function<void()> notify) {
    if (thread_.joinable()) {
        return;
    }
    notify_ = std::move(notify);
    // Reset before the thread starts, or a restart after Stop would end after its first check.
    stopRequested_ = false;
    thread_ = std::thread([this] { Run(); });
}

// The notification must not call this, as the thread would be joining itself. Setting the flag
// under stopMutex_ keeps the wait in Run from missing the signal.
void CDeviceCheckThread::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard stop(stopMutex_);
        stopRequested_ = true;
    }
    stopSignal_.notify_all();
    thread_.join();
    std::lock_guard guard(lock_);
    paused_ = false;
}

void CDeviceCheckThread::Pause() {
    std::lock_guard guard(lock_);
    paused_ = true;
}

void CDeviceCheckThread::Resume() {
    std::lock_guard guard(lock_);
    paused_ = false;
}

void CDeviceCheckThread::GetRecords(vexa::DeviceRecord* records, int* count) {
    std::lock_guard guard(lock_);
    *count = table_.CopyRecords(records, std::min(*count, vexa::kMaxDeviceRecords));
}

// Run calls this with lock_ held. A lost session is reported again at each check for as long as it
// stays open and lost.
bool CDeviceCheckThread::CheckOnce() {
    const bool lost = IsSessionLost(manager_, networkUp_());
    const bool changed = table_.ScanSerials();
    if (!changed && !lost) {
        return false;
    }
    table_.FillBrandAndModel();
    return true;
}

void CDeviceCheckThread::Run() {
    for (;;) {
        bool report = false;
        {
            std::lock_guard guard(lock_);
            if (!paused_) {
                report = CheckOnce();
            }
        }
        // Called after lock_ is released, so the notification may use Pause or GetRecords without
        // a deadlock.
        if (report && notify_) {
            notify_();
        }
        std::unique_lock stop(stopMutex_);
        if (stopSignal_.wait_for(stop, interval_, [this] { return stopRequested_; })) {
            return;
        }
    }
}
