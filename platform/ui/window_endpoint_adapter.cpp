/*
 * Passes requests that arrive at a window endpoint on to the window's own thread. Handle queues
 * the work on the application object: an activation is answered at once, while copied data makes
 * the calling thread wait for the window's result, the closing of the adapter or a timeout. The
 * queued calls own what they use through shared pointers and copies, so they may run after Handle
 * has given up or the adapter is gone.
 */
#include "platform/ui/window_endpoint_adapter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "outside/jotter/jotter.h"
#include "platform/ui/wnd.h"

void RestoreAndRaise(CWnd& window) {
    QWidget* widget = window.GetWidget();
    if (!widget) {
        return;
    }
    if (widget->isMinimized() || !widget->isVisible()) {
        window.ShowWindow(SW_RESTORE);
    }
    // Showing the window runs its message handling, which may destroy the widget, so the pointer
    // is fetched again.
    widget = window.GetWidget();
    if (!widget) {
        return;
    }
    widget->raise();
    widget->activateWindow();
    window.Invalidate();
}

namespace vexa::ui {

// The deliveries in flight: the endpoint's thread waits for the window's answer here until
// the adapter closes.
struct WindowEndpointAdapter::Pending {
    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;
};

WindowEndpointAdapter::WindowEndpointAdapter() : pending_(std::make_shared<Pending>()) {}

WindowEndpointAdapter::~WindowEndpointAdapter() {
    Close();
}

bool WindowEndpointAdapter::Open(HWND window, std::string_view className) {
    // Closing first releases deliveries still waiting under the earlier window; only then is the
    // flag cleared for new ones.
    Close();
    {
        std::lock_guard lock(pending_->mutex);
        pending_->closing = false;
    }
    // Set before the endpoint opens, because Handle reads it for each request.
    window_ = window;
    return endpoint_.Open(
        className, [this](const platform::WindowRequest& request) { return Handle(request); });
}

void WindowEndpointAdapter::Close() {
    {
        std::lock_guard lock(pending_->mutex);
        // Set under the mutex so that a waiter cannot miss it between testing its condition and
        // going to sleep. Waiters are woken before the endpoint closes, so Handle returns without
        // sitting out its timeout.
        pending_->closing = true;
    }
    pending_->changed.notify_all();
    endpoint_.Close();
}

void WindowEndpointAdapter::SetProperty(const std::string& name, std::uint64_t value) {
    endpoint_.SetProperty(name, value);
}

std::int64_t WindowEndpointAdapter::Handle(const platform::WindowRequest& request) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return 0;
    }
    // The queued calls capture this copy instead of the adapter, and look the window up by handle
    // when they run.
    const HWND window = window_;
    if (request.kind == platform::WindowRequest::Kind::Activate) {
        QMetaObject::invokeMethod(
            app,
            [window] {
                if (CWnd* target = CWnd::FromHandle(window)) {
                    LOG_Info(
                        "[WindowEndpointAdapter] Restoring the window for another process.%s:%d",
                        __FILE__, __LINE__);
                    RestoreAndRaise(*target);
                }
            },
            Qt::QueuedConnection);
        return 1;
    }
    if (request.kind != platform::WindowRequest::Kind::CopyData) {
        return 0;
    }
    // The window's thread gets its own copy of the bytes, so that an abandoned delivery never
    // reads from this thread's request.
    struct Delivery {
        platform::WindowRequest request;
        bool done = false;
        std::int64_t result = 0;
    };
    auto delivery = std::make_shared<Delivery>();
    delivery->request = request;
    // Shared so that a late delivery still finds a live mutex and condition after the adapter is
    // destroyed.
    std::shared_ptr<Pending> pending = pending_;
    QMetaObject::invokeMethod(
        app,
        [window, delivery, pending] {
            COPYDATASTRUCT data;
            data.dwData = static_cast<DWORD_PTR>(delivery->request.data);
            data.cbData = static_cast<DWORD>(delivery->request.payload.size());
            data.lpData = delivery->request.payload.data();
            const LRESULT result =
                SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
            // Locked only after SendMessage has returned: the window's handler runs without the
            // mutex, so it can call Close, which takes it.
            std::lock_guard lock(pending->mutex);
            delivery->result = result;
            delivery->done = true;
            pending->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(pending->mutex);
    // All deliveries share one condition, so a wake-up may be meant for another; each tests its
    // own done flag.
    pending->changed.wait_for(lock, std::chrono::milliseconds(kDeliveryTimeoutMs),
                              [&] { return delivery->done || pending->closing; });
    // After a timeout or close the sender gets 0, the same as a handler's own 0, though the queued
    // message may still reach the window later.
    return delivery->done ? delivery->result : 0;
}

}  // namespace vexa::ui
